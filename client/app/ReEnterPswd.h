#pragma once

#include "client/framework/BaseWnd.h"

class QLineEdit;

// "重新登录": asks the signed-in account's password again when the stored one
// no longer works, and starts a new password login. At most one exists;
// closing frees it. While quietClose is set its closing says nothing;
// otherwise it emits signalReShowWnd (the main window then knows the password
// must be entered again).
class ReEnterPswd : public BaseWnd {
    Q_OBJECT
public:
    // Created without parent when asked to; null otherwise when there is none.
    static ReEnterPswd* instance(bool create);
    ~ReEnterPswd() override;

    bool quietClose = true;

signals:
    void signalReShowWnd();

private slots:
    void on_btnOK_clicked();
    void on_btnCancel_clicked();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    ReEnterPswd();

    QLineEdit* m_editPwd = nullptr;
};
