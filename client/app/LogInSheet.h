#pragma once

#include <QWidget>

class AccountItemDelegate;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;

// The login window's account page: the stored accounts in an editable
// drop-down list (avatar and a delete button per entry), the password, the
// options Save Password (bit 0) and Auto Login (bit 1), and the buttons to
// sign up, reset the password, set the proxy and log in. Choosing or typing a
// stored account fills password and options from the core's account row; the
// page writes nothing itself and reports through signals.
class LogInSheet : public QWidget {
    Q_OBJECT
public:
    explicit LogInSheet(QWidget* parent);
    ~LogInSheet() override;

    QString account() const;
    QString password() const;
    bool isSavePassword() const;
    bool isAutoLogin() const;
    // Refuse the input with showError, focusing and selecting the field.
    bool checkAccount();
    bool checkPassword();
    // Drops the account's entry from the list, when it is there.
    void removeAccountItem(const QString& account);

signals:
    void goLogIn();
    void goRegister();
    void goForgetPassword();
    void goProxySetting();
    void removeAccount(QString account);
    void showError(const QString& text);

public slots:
    void onAccountItemRemove();
    void onAccountTextChanged(const QString& text);
    void onSavePasswordStateChanged(int state);
    void onAutoLoginStateChanged(int state);

private:
    void createAccountRow();
    void createPasswordRow();
    void createOptionRows();
    void loadAccounts();
    void loadAccountSettings();

    QComboBox* m_accountBox = nullptr;
    QListWidget* m_accountList = nullptr;
    QLineEdit* m_password = nullptr;
    QCheckBox* m_savePassword = nullptr;
    QCheckBox* m_autoLogin = nullptr;
    AccountItemDelegate* m_delegate = nullptr;
};
