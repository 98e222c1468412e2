#pragma once

#include "client/framework/BaseWnd.h"

class LogInSheet;
class NetworkSettingSheet;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTimer;
class RegisterInforSheet;
class RegisterSheet;
class RemoveAccountSheet;
class SetPasswordSheet;
class WaittingSheet;

// The modal dialog between start and main window: a banner on the left, a
// stack of pages on the right and a one-line message under them. It signs
// the user in with mobile number and password, also by itself from a stored
// account, signs a new number up and resets a forgotten password with an SMS
// code (both roads end in a password login), sets the proxy and removes
// stored accounts. It is accepted when the core reports the login (login(0)).
class LogInWindow : public BaseWnd {
    Q_OBJECT
public:
    explicit LogInWindow(QWidget* parent);
    ~LogInWindow() override;

    LogInSheet* logInSheet() const { return m_logInSheet; }
    WaittingSheet* waittingSheet() const { return m_waittingSheet; }
    RegisterSheet* registerSheet() const { return m_registerSheet; }
    RegisterInforSheet* registerInforSheet() const { return m_registerInforSheet; }
    RegisterSheet* forgetPasswordSheet() const { return m_forgetPasswordSheet; }
    SetPasswordSheet* setPasswordSheet() const { return m_setPasswordSheet; }
    NetworkSettingSheet* networkSettingSheet() const { return m_networkSettingSheet; }
    RemoveAccountSheet* removeAccountSheet() const { return m_removeAccountSheet; }
    QStackedWidget* pages() const { return m_pages; }
    QLabel* inforLabel() const { return m_inforLabel; }
    QPushButton* backButton() const { return m_backButton; }

public slots:
    void onClientSignUp(int errCode);
    void onClientLogIn(int errCode);
    void onLogIn();
    void onLogInCancel();
    void onCommitRegister();
    void onCommitRegisterInfor();
    void onCommitForgetPassword();
    void onCommitSetPassword();
    void onProxySettingDone();
    void onRemoveAccountSheetDone(bool ok);
    void showLogInSheet();
    void showRegisterSheet();
    void showRegisterInforSheet();
    void showForgetPasswordSheet();
    void showSetPasswordSheet();
    void showWaittingSheet();
    void showNetworkSettingSheet();
    void showRemoveAccountSheet(const QString& account);
    void setInforText(const QString& text);
    void resetInforLabel();
    void onTimerInforShow();

private:
    void createBackButton();
    void createLayout();
    void setBanner(const char* picture);
    // Shows the page without a message.
    void switchTo(QWidget* page);
    // Page, banner and back button of the sign-up and password roads; the
    // named button becomes the default one.
    void switchToRoadPage(QWidget* page, const char* banner, const char* defaultButton);
    // True (after the message) when a running client holds the account.
    bool refuseHeldAccount(const QString& account);
    // Password login after the sign-up and password roads.
    void logInWithNewPassword(const QString& password);

    QPushButton* m_backButton = nullptr;
    QLabel* m_banner = nullptr;
    QStackedWidget* m_pages = nullptr;
    LogInSheet* m_logInSheet = nullptr;
    WaittingSheet* m_waittingSheet = nullptr;
    RegisterSheet* m_registerSheet = nullptr;
    RegisterInforSheet* m_registerInforSheet = nullptr;
    RegisterSheet* m_forgetPasswordSheet = nullptr;
    SetPasswordSheet* m_setPasswordSheet = nullptr;
    NetworkSettingSheet* m_networkSettingSheet = nullptr;
    RemoveAccountSheet* m_removeAccountSheet = nullptr;
    QLabel* m_inforLabel = nullptr;
    QTimer* m_inforTimer = nullptr;
};
