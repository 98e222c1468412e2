#pragma once

#include "client/framework/BaseWnd.h"

class QButtonGroup;

// "设置": which name the user appears under in an organisation he joins, the
// one the administrator gave him or his own profile name. Run with exec; on
// 1, choice() is 0 for the administrator's name and -1 for the own name.
class SelectNameAboutAddtoGrp : public BaseWnd {
    Q_OBJECT
public:
    SelectNameAboutAddtoGrp(QWidget* parent, const QString& orgName);
    ~SelectNameAboutAddtoGrp() override;

    int choice() const { return m_choice; }

private slots:
    void on_btnOK_clicked();
    void on_buttonGroup_buttonClicked(int id);

private:
    QButtonGroup* m_buttonGroup = nullptr;
    QString m_orgName;
    int m_choice = -1;
};
