/*
 * Runs the login dialog as a stack of pages: the pages report through signals, and the slots here
 * call QtOrvanClient, then show the next page or an error message. Sign-up and password reset both
 * end in logInWithNewPassword, which, like onLogIn, leaves the waiting page up until onClientLogIn
 * accepts the dialog or goes back to the account page. The account page is created first because
 * other pages take their number from it. Pages are built when first needed; some are then kept,
 * while those for a new name or password are rebuilt on each visit.
 */
#include "client/app/LogInWindow.h"

#include "client/app/LogInInput.h"
#include "client/app/LogInSheet.h"
#include "client/app/LogInTree.h"
#include "client/app/NetworkSettingSheet.h"
#include "client/app/QtOrvanClient.h"
#include "core/cms/OrvanDefines.h"
#include "client/app/RegisterInforSheet.h"
#include "client/app/RegisterSheet.h"
#include "client/app/RemoveAccountSheet.h"
#include "client/app/SetPasswordSheet.h"
#include "client/app/WaittingSheet.h"
#include "client/framework/PlainText.h"
#include "core/client/UserMngr.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>

namespace {

const int kInforShowMs = 3600;

} // namespace

LogInWindow::LogInWindow(QWidget* parent) : BaseWnd(parent)
{
    registerLogInTree();
    // Before any child: a change of flags later re-styles every child.
    setWindowFlags(windowFlags() | Qt::WindowMinimizeButtonHint | Qt::WindowStaysOnTopHint);
    setResizable(false);
    setObjectName(QStringLiteral("LogInWindow"));
    loadDescription(QStringLiteral(":/LogIn/LogInWindow.xml"), true);
    createBackButton();
    createLayout();
    showLogInSheet();
    QCoreApplication::processEvents();

    // The results are connected before an automatic login can start, so an
    // immediate failure is never lost.
    QtOrvanClient* client = QtOrvanClient::instance();
    // Queued, so the slots run from the event loop and not inside the client's call. A login that
    // fails within loginByPassword is therefore handled after the waiting page is up, and
    // onClientLogIn can leave that page again.
    connect(client, &QtOrvanClient::signUp, this, &LogInWindow::onClientSignUp, Qt::QueuedConnection);
    connect(client, &QtOrvanClient::login, this, &LogInWindow::onClientLogIn, Qt::QueuedConnection);
    // The account page loaded its first stored account while it was built, so this is that
    // account's stored option.
    if (m_logInSheet->isAutoLogin())
        onLogIn();

    setWindowTitle(tr("Orvan"));
    setAttribute(Qt::WA_QuitOnClose, true);
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    setFixedSize(550, 320);
}

LogInWindow::~LogInWindow() = default;

void LogInWindow::createBackButton()
{
    QWidget* bar = sysButtons();
    // Without a button bar or its layout m_backButton stays null, which is why its users test it
    // first.
    if (!bar || !bar->layout())
        return;
    m_backButton = new QPushButton(bar);
    m_backButton->setObjectName(QStringLiteral("btnLoginSmall"));
    m_backButton->setAutoDefault(false);
    m_backButton->setFixedSize(23, 25);
    m_backButton->setFocusPolicy(Qt::NoFocus);
    // The cast is unchecked: the bar's layout has to be a box layout. Index 1 puts the button
    // after the bar's first item.
    static_cast<QBoxLayout*>(bar->layout())->insertWidget(1, m_backButton);
    connect(m_backButton, &QPushButton::clicked, this, &LogInWindow::showLogInSheet);
}

void LogInWindow::createLayout()
{
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    setLayout(row);
    m_banner = new QLabel(this);
    m_banner->setFixedWidth(180);
    m_banner->setAlignment(Qt::AlignCenter);
    setBanner(":/LogIn/login.png");
    row->addWidget(m_banner);

    auto* column = new QVBoxLayout;
    m_pages = new QStackedWidget(this);
    column->addWidget(m_pages);
    m_inforLabel = new QLabel(this);
    m_inforLabel->setObjectName(QStringLiteral("labelInfor"));
    m_inforLabel->setStyleSheet(QStringLiteral("background-color:#ffff88"));
    m_inforLabel->setFixedHeight(30);
    // While hidden the label takes no room in the column, and the pages get its 30 pixels.
    m_inforLabel->hide();
    column->addWidget(m_inforLabel);
    column->addSpacing(6);
    row->addLayout(column);
}

void LogInWindow::setBanner(const char* picture)
{
    m_banner->setPixmap(QPixmap(QString::fromLatin1(picture)));
}

void LogInWindow::switchTo(QWidget* page)
{
    // Switching clears the message, so a caller that wants one on the new page sets it after the
    // switch.
    resetInforLabel();
    m_pages->setCurrentWidget(page);
}

void LogInWindow::switchToRoadPage(QWidget* page, const char* banner, const char* defaultButton)
{
    switchTo(page);
    setBanner(banner);
    if (m_backButton)
        m_backButton->show();
    // The dialog has one default button at a time, so the page being shown claims it again at each
    // switch. A page without a button of that name leaves the default as it was.
    if (auto* button = page->findChild<QPushButton*>(QString::fromLatin1(defaultButton)))
        button->setDefault(true);
}

bool LogInWindow::refuseHeldAccount(const QString& account)
{
    if (!QtOrvanClient::instance()->IsAnotherLogined(account.toStdString()))
        return false;
    setInforText(QtOrvanClient::errorText(Orvan::ANOTHER_LOGINED));
    return true;
}

void LogInWindow::showLogInSheet()
{
    // The constructor makes the first call. Later calls show the same page again, with the text
    // the user had entered.
    if (!m_logInSheet) {
        m_logInSheet = new LogInSheet(m_pages);
        connect(m_logInSheet, &LogInSheet::goLogIn, this, &LogInWindow::onLogIn);
        connect(m_logInSheet, &LogInSheet::showError, this, &LogInWindow::setInforText);
        connect(m_logInSheet, &LogInSheet::goRegister, this, &LogInWindow::showRegisterSheet);
        connect(m_logInSheet, &LogInSheet::goForgetPassword, this, &LogInWindow::showForgetPasswordSheet);
        connect(m_logInSheet, &LogInSheet::goProxySetting, this, &LogInWindow::showNetworkSettingSheet);
        connect(m_logInSheet, &LogInSheet::removeAccount, this, &LogInWindow::showRemoveAccountSheet);
        m_pages->addWidget(m_logInSheet);
    }
    switchTo(m_logInSheet);
    setBanner(":/LogIn/login.png");
    // The back button leads to this page, so it has no use here.
    if (m_backButton)
        m_backButton->hide();
    if (auto* logIn = m_logInSheet->findChild<QPushButton*>(QStringLiteral("btnLogin")))
        logIn->setDefault(true);
}

// Kept for the window's life; shown again it starts afresh with the account
// page's number.
void LogInWindow::showRegisterSheet()
{
    if (!m_registerSheet) {
        m_registerSheet = new RegisterSheet(0, m_pages);
        connect(m_registerSheet, &RegisterSheet::commit, this, &LogInWindow::onCommitRegister);
        connect(m_registerSheet, &RegisterSheet::showError, this, &LogInWindow::setInforText);
        m_pages->addWidget(m_registerSheet);
    } else {
        m_registerSheet->reset();
    }
    switchToRoadPage(m_registerSheet, ":/LogIn/register1.png", "btnNext");
    // A number that the page already holds is kept; the account page's text only fills an empty
    // field.
    if (m_registerSheet->mobile().isEmpty())
        m_registerSheet->setMobile(m_logInSheet->account());
}

void LogInWindow::showRegisterInforSheet()
{
    // Rebuilt so that name and password start empty. Deleting the old page also takes it out of
    // the stack, and on the first visit the pointer is null and the delete does nothing.
    delete m_registerInforSheet;
    m_registerInforSheet = new RegisterInforSheet(m_pages);
    connect(m_registerInforSheet, &RegisterInforSheet::goFinish, this, &LogInWindow::onCommitRegisterInfor);
    m_pages->addWidget(m_registerInforSheet);
    switchToRoadPage(m_registerInforSheet, ":/LogIn/register2.png", "btnFinish");
}

void LogInWindow::showForgetPasswordSheet()
{
    // Tested before the old page is deleted, so a refusal leaves the account page up with the
    // message.
    if (refuseHeldAccount(m_logInSheet->account()))
        return;
    delete m_forgetPasswordSheet;
    // Both roads use the same page class, with 0 for sign-up and 1 for the password reset.
    m_forgetPasswordSheet = new RegisterSheet(1, m_pages);
    connect(m_forgetPasswordSheet, &RegisterSheet::commit, this, &LogInWindow::onCommitForgetPassword);
    connect(m_forgetPasswordSheet, &RegisterSheet::showError, this, &LogInWindow::setInforText);
    m_pages->addWidget(m_forgetPasswordSheet);
    switchToRoadPage(m_forgetPasswordSheet, ":/LogIn/getpw1.png", "btnNext");
    if (m_forgetPasswordSheet->mobile().isEmpty())
        m_forgetPasswordSheet->setMobile(m_logInSheet->account());
}

void LogInWindow::showSetPasswordSheet()
{
    // This runs inside the commit signal of the forget-password page, so that page must stay alive
    // here; only an earlier set-password page is deleted.
    delete m_setPasswordSheet;
    m_setPasswordSheet = new SetPasswordSheet(m_pages);
    connect(m_setPasswordSheet, &SetPasswordSheet::goCommit, this, &LogInWindow::onCommitSetPassword);
    connect(m_setPasswordSheet, &SetPasswordSheet::showError, this, &LogInWindow::setInforText);
    m_pages->addWidget(m_setPasswordSheet);
    switchToRoadPage(m_setPasswordSheet, ":/LogIn/getpw2.png", "btnFinish");
}

void LogInWindow::showWaittingSheet()
{
    if (!m_waittingSheet) {
        m_waittingSheet = new WaittingSheet(m_pages);
        connect(m_waittingSheet, &WaittingSheet::goCancel, this, &LogInWindow::onLogInCancel);
        m_pages->addWidget(m_waittingSheet);
    }
    resetInforLabel();
    QtOrvanClient* client = QtOrvanClient::instance();
    // The picture is looked up by the client's account, so the client has to know the account
    // before this page opens; onLogIn sets it first.
    m_waittingSheet->setAvatar(loadAvatarPixmap(client->accountPhoto(client->account())));
    m_pages->setCurrentWidget(m_waittingSheet);
}

void LogInWindow::showNetworkSettingSheet()
{
    if (!m_networkSettingSheet) {
        m_networkSettingSheet = new NetworkSettingSheet(m_pages);
        connect(m_networkSettingSheet, &NetworkSettingSheet::goSettingDone, this,
                &LogInWindow::onProxySettingDone);
        m_pages->addWidget(m_networkSettingSheet);
    }
    switchTo(m_networkSettingSheet);
    if (m_backButton)
        m_backButton->show();
}

void LogInWindow::showRemoveAccountSheet(const QString& account)
{
    if (refuseHeldAccount(account))
        return;
    if (!m_removeAccountSheet) {
        m_removeAccountSheet = new RemoveAccountSheet(m_pages);
        connect(m_removeAccountSheet, &RemoveAccountSheet::done, this,
                &LogInWindow::onRemoveAccountSheetDone);
        m_pages->addWidget(m_removeAccountSheet);
    }
    // The page is reused, so it gets the account on each visit. The back button stays hidden as on
    // the account page, and the user leaves through done(bool).
    m_removeAccountSheet->setAccount(account);
    switchTo(m_removeAccountSheet);
}

void LogInWindow::setInforText(const QString& text)
{
    if (text.isEmpty()) {
        m_inforLabel->clear();
        m_inforLabel->hide();
        if (m_inforTimer)
            m_inforTimer->stop();
        return;
    }
    setPlainText(m_inforLabel, QStringLiteral("    ") + text);
    m_inforLabel->show();
    if (!m_inforTimer) {
        m_inforTimer = new QTimer(this);
        // The timer repeats by default; resetInforLabel stops it at its first timeout.
        connect(m_inforTimer, &QTimer::timeout, this, &LogInWindow::onTimerInforShow);
    }
    // Starting again restarts the full time: a second message 3000 ms after the first stays until
    // 6600 ms and is not cut off at 3600 ms.
    m_inforTimer->start(kInforShowMs);
}

void LogInWindow::resetInforLabel()
{
    // isHidden reads the label's own state. isVisible would also be false while the dialog is not
    // on screen yet, and a message set then could not be cleared.
    if (m_inforLabel->isHidden())
        return;
    m_inforLabel->clear();
    m_inforLabel->hide();
    if (m_inforTimer && m_inforTimer->isActive())
        m_inforTimer->stop();
}

void LogInWindow::onTimerInforShow()
{
    resetInforLabel();
}

// Password login: the input checks, the account's lock, the synchronous
// question whether the number is registered, the options, then the login;
// its result comes as login(int).
void LogInWindow::onLogIn()
{
    // The first check that fails shows its message and skips the other.
    if (!m_logInSheet->checkAccount() || !m_logInSheet->checkPassword())
        return;
    QtOrvanClient* client = QtOrvanClient::instance();
    const QString account = m_logInSheet->account();
    // checkAccountMobile and loginByPassword are passed no number, so the client must get it
    // before them.
    client->setAccount(account);
    if (refuseHeldAccount(account))
        return;
    int exists = 0;
    // Two separate answers: a nonzero return means the question itself failed, while 0 with exists
    // still 0 means the number is not registered.
    if (const int error = client->checkAccountMobile(exists)) {
        setInforText(QtOrvanClient::errorText(error));
        return;
    }
    if (exists == 0) {
        setInforText(tr("The account is not registered!"));
        return;
    }
    // The same bits that the account page reads back: Save Password alone gives 1, both give 3.
    // They are set before the login starts.
    client->setLoginOption((m_logInSheet->isSavePassword() ? 1 : 0) + (m_logInSheet->isAutoLogin() ? 2 : 0));
    client->loginByPassword(m_logInSheet->password());
    showWaittingSheet();
    m_waittingSheet->startMovie();
}

void LogInWindow::onClientLogIn(int errCode)
{
    // Noted before any switch, because showLogInSheet changes the current page. A failure that
    // arrives on another page shows its message there and does not move the user.
    const bool waiting = m_waittingSheet && m_pages->currentWidget() == m_waittingSheet;
    if (waiting)
        m_waittingSheet->stopMovie();
    if (errCode == 0) {
        accept();
        return;
    }
    if (waiting)
        showLogInSheet();
    // Comes after the switch, which would have cleared the message.
    setInforText(QtOrvanClient::errorText(errCode));
}

// A new number's account exists now: its name and first password follow.
void LogInWindow::onClientSignUp(int errCode)
{
    if (errCode != 0) {
        setInforText(QtOrvanClient::errorText(errCode));
        return;
    }
    showRegisterInforSheet();
}

void LogInWindow::onCommitRegister()
{
    // The outcome arrives in onClientSignUp, which opens the name and password page or shows the
    // error.
    QtOrvanClient::instance()->signup(m_registerSheet->validateCode());
}

// Name, then password, each refused with its message; then the new account
// signs in with the password. The login options stay as they were.
void LogInWindow::onCommitRegisterInfor()
{
    QtOrvanClient* client = QtOrvanClient::instance();
    // Spaces around the name are dropped. When the password is refused below, the name has already
    // been sent, and the next commit sends both again.
    if (const int error = client->updateMyUserInfo(m_registerInforSheet->name().trimmed())) {
        setInforText(QtOrvanClient::errorText(error));
        return;
    }
    const QString password = m_registerInforSheet->password();
    if (const int error = client->resetPassword(password)) {
        setInforText(QtOrvanClient::errorText(error));
        return;
    }
    // Logs out only after both updates went through, so the password login starts from a
    // logged-out state. An error above returns early and keeps the session for another try.
    client->UsrMngr()->Logout(false);
    logInWithNewPassword(password);
}

// The code login only fetches the passport that the password change needs.
void LogInWindow::onCommitForgetPassword()
{
    // The code is judged at once: an error leaves the user on this page to try again, and success
    // opens the new-password page.
    if (const int error =
            QtOrvanClient::instance()->loginByValidCode(m_forgetPasswordSheet->validateCode())) {
        setInforText(QtOrvanClient::errorText(error));
        return;
    }
    showSetPasswordSheet();
}

void LogInWindow::onCommitSetPassword()
{
    const QString password = m_setPasswordSheet->password();
    // Only a successful reset goes on to the login; after an error the page stays open with its
    // input. Unlike sign-up, this road does not call Logout first.
    if (const int error = QtOrvanClient::instance()->resetPassword(password)) {
        setInforText(QtOrvanClient::errorText(error));
        return;
    }
    logInWithNewPassword(password);
}

void LogInWindow::logInWithNewPassword(const QString& password)
{
    // Logs in with the account the client already holds and leaves its login options alone. The
    // result arrives in onClientLogIn.
    QtOrvanClient::instance()->loginByPassword(password);
    showWaittingSheet();
    m_waittingSheet->startMovie();
}

void LogInWindow::onProxySettingDone()
{
    showLogInSheet();
}

// The entry leaves the list at once; the core forgets the password and, for
// "remove all", deletes the account's folder.
void LogInWindow::onRemoveAccountSheetDone(bool ok)
{
    // When ok is false nothing is removed, and the account page just comes back.
    if (ok) {
        const QString account = m_removeAccountSheet->account();
        m_logInSheet->removeAccountItem(account);
        QtOrvanClient::instance()->RemoveAccount(account.toStdString(), m_removeAccountSheet->isRemoveAll());
    }
    showLogInSheet();
}

// The core raises no result for a cancelled login.
void LogInWindow::onLogInCancel()
{
    // With no result to wait for, this slot stops the movie and returns to the account page
    // itself, as onClientLogIn does after a failure.
    QtOrvanClient::instance()->UsrMngr()->CancelLogin();
    if (m_waittingSheet)
        m_waittingSheet->stopMovie();
    showLogInSheet();
}
