#pragma once

#include "client/framework/BaseWnd.h"

class QLabel;
class QLineEdit;

// "修改密码": checks the current password against the signed-in account's,
// the new one's format and its repetition as each field is left, and on OK
// asks the management server to set the new password. One at a time; deleted
// when closed, so each opening starts with empty fields.
class ChangePwdWnd : public BaseWnd {
    Q_OBJECT
public:
    static ChangePwdWnd* instance(bool create);
    ~ChangePwdWnd() override;

protected:
    bool eventFilter(QObject* object, QEvent* event) override;

private slots:
    void on_btnCfmChangePwd_clicked();
    void on_editCurrentPwd_editingFinished();
    void on_editNewPwd_editingFinished();
    void on_editCfmNewPwd_editingFinished();
    void on_editCurrentPwd_textChanged(const QString& text);
    void on_editNewPwd_textChanged(const QString& text);
    void on_editCfmNewPwd_textChanged(const QString& text);

private:
    ChangePwdWnd();
    void showNewPwdError(const QString& text);
    // The new password's own check; false with its message shown.
    bool checkNewPwd(bool onConfirm);
    // The repetition's check; false with its message shown.
    bool checkCfmPwd();

    QLineEdit* editCurrentPwd = nullptr;
    QLineEdit* editNewPwd = nullptr;
    QLineEdit* editCfmNewPwd = nullptr;
    QLabel* labelOldPwd = nullptr;
    QLabel* labelNewPwd = nullptr;
    QLabel* labelCfmPwd = nullptr;
    bool m_allValid = true;
    bool m_newPwdValid = false;
};
