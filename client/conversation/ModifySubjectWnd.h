#pragma once

#include "client/framework/BaseWnd.h"

#include <QString>

#include <string>

class QLineEdit;

// "修改会话名称": renames a conversation. OK refuses a blank name with a tip
// at the field and otherwise sends the name, trimmed and with inner runs of
// blanks made single, to the core; the new name comes back as the core's
// room-name event. Run modally with exec.
class ModifySubjectWnd : public BaseWnd {
    Q_OBJECT
public:
    ModifySubjectWnd(QWidget* parent, const std::string& roomId);

    // The field shows the name, all selected, with the focus.
    void setSubject(const QString& name);
    QString subject() const { return m_subject; }

private slots:
    void on_btnOK_clicked();
    void on_btnCancel_clicked();

private:
    QLineEdit* m_edit = nullptr;
    QString m_subject;
    std::string m_roomId;
};
