#pragma once

#include "client/framework/BaseWnd.h"

class LogInSheet;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTimer;
class WaittingSheet;

// The modal dialog between start and main window: a banner on the left, a
// stack of pages on the right and a one-line message under them. It signs
// the user in with mobile number and password, also by itself from a stored
// account, and is accepted when the core reports the login (login(0)).
class LogInWindow : public BaseWnd {
    Q_OBJECT
public:
    explicit LogInWindow(QWidget* parent);
    ~LogInWindow() override;

    LogInSheet* logInSheet() const { return m_logInSheet; }
    WaittingSheet* waittingSheet() const { return m_waittingSheet; }
    QStackedWidget* pages() const { return m_pages; }
    QLabel* inforLabel() const { return m_inforLabel; }
    QPushButton* backButton() const { return m_backButton; }

public slots:
    void onClientSignUp(int errCode);
    void onClientLogIn(int errCode);
    void onLogIn();
    void onLogInCancel();
    void showLogInSheet();
    void showWaittingSheet();
    void setInforText(const QString& text);
    void resetInforLabel();
    void onTimerInforShow();

private:
    void createBackButton();
    void createLayout();
    void setBanner(const char* picture);

    QPushButton* m_backButton = nullptr;
    QLabel* m_banner = nullptr;
    QStackedWidget* m_pages = nullptr;
    LogInSheet* m_logInSheet = nullptr;
    WaittingSheet* m_waittingSheet = nullptr;
    QLabel* m_inforLabel = nullptr;
    QTimer* m_inforTimer = nullptr;
};
