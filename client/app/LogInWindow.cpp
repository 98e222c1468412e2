#include "client/app/LogInWindow.h"

#include "client/app/LogInInput.h"
#include "client/app/LogInSheet.h"
#include "client/app/LogInTree.h"
#include "client/app/QtOrvanClient.h"
#include "client/app/WaittingSheet.h"
#include "core/client/UserMngr.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>

namespace {

const int kInforShowMs = 3600;
const int kAccountHeldCode = 27;

} // namespace

LogInWindow::LogInWindow(QWidget* parent) : BaseWnd(parent)
{
    registerLogInTree();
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
    connect(client, &QtOrvanClient::signUp, this, &LogInWindow::onClientSignUp, Qt::QueuedConnection);
    connect(client, &QtOrvanClient::login, this, &LogInWindow::onClientLogIn, Qt::QueuedConnection);
    if (m_logInSheet->isAutoLogin())
        onLogIn();

    setWindowTitle(tr("Orvan"));
    setAttribute(Qt::WA_QuitOnClose, true);
    setWindowFlags(windowFlags() | Qt::WindowMinimizeButtonHint | Qt::WindowStaysOnTopHint);
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    setFixedSize(550, 320);
}

LogInWindow::~LogInWindow() = default;

void LogInWindow::createBackButton()
{
    QWidget* bar = sysButtons();
    if (!bar || !bar->layout())
        return;
    m_backButton = new QPushButton(bar);
    m_backButton->setObjectName(QStringLiteral("btnLoginSmall"));
    m_backButton->setAutoDefault(false);
    m_backButton->setFixedSize(23, 25);
    m_backButton->setFocusPolicy(Qt::NoFocus);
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
    m_inforLabel->hide();
    column->addWidget(m_inforLabel);
    column->addSpacing(6);
    row->addLayout(column);
}

void LogInWindow::setBanner(const char* picture)
{
    m_banner->setPixmap(QPixmap(QString::fromLatin1(picture)));
}

void LogInWindow::showLogInSheet()
{
    if (!m_logInSheet) {
        m_logInSheet = new LogInSheet(m_pages);
        connect(m_logInSheet, &LogInSheet::goLogIn, this, &LogInWindow::onLogIn);
        connect(m_logInSheet, &LogInSheet::showError, this, &LogInWindow::setInforText);
        m_pages->addWidget(m_logInSheet);
    }
    resetInforLabel();
    m_pages->setCurrentWidget(m_logInSheet);
    setBanner(":/LogIn/login.png");
    if (m_backButton)
        m_backButton->hide();
    if (auto* logIn = m_logInSheet->findChild<QPushButton*>(QStringLiteral("btnLogin")))
        logIn->setDefault(true);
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
    m_waittingSheet->setAvatar(loadAvatarPixmap(client->accountPhoto(client->account())));
    m_pages->setCurrentWidget(m_waittingSheet);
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
    m_inforLabel->setText(QStringLiteral("    ") + text);
    m_inforLabel->show();
    if (!m_inforTimer) {
        m_inforTimer = new QTimer(this);
        connect(m_inforTimer, &QTimer::timeout, this, &LogInWindow::onTimerInforShow);
    }
    m_inforTimer->start(kInforShowMs);
}

void LogInWindow::resetInforLabel()
{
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
    if (!m_logInSheet->checkAccount() || !m_logInSheet->checkPassword())
        return;
    QtOrvanClient* client = QtOrvanClient::instance();
    const QString account = m_logInSheet->account();
    client->setAccount(account);
    if (client->IsAnotherLogined(account.toStdString())) {
        setInforText(QtOrvanClient::errorText(kAccountHeldCode));
        return;
    }
    int exists = 0;
    if (const int error = client->checkAccountMobile(exists)) {
        setInforText(QtOrvanClient::errorText(error));
        return;
    }
    if (exists == 0) {
        setInforText(tr("The account is not registered!"));
        return;
    }
    client->setLoginOption((m_logInSheet->isSavePassword() ? 1 : 0) + (m_logInSheet->isAutoLogin() ? 2 : 0));
    client->loginByPassword(m_logInSheet->password());
    showWaittingSheet();
    m_waittingSheet->startMovie();
}

void LogInWindow::onClientLogIn(int errCode)
{
    const bool waiting = m_waittingSheet && m_pages->currentWidget() == m_waittingSheet;
    if (waiting)
        m_waittingSheet->stopMovie();
    if (errCode == 0) {
        accept();
        return;
    }
    if (waiting)
        showLogInSheet();
    setInforText(QtOrvanClient::errorText(errCode));
}

// The sign-up page that leads on from a successful sign-up comes with the
// sign-up road; a failure is shown here.
void LogInWindow::onClientSignUp(int errCode)
{
    if (errCode != 0)
        setInforText(QtOrvanClient::errorText(errCode));
}

// The core raises no result for a cancelled login.
void LogInWindow::onLogInCancel()
{
    QtOrvanClient::instance()->UsrMngr()->CancelLogin();
    if (m_waittingSheet)
        m_waittingSheet->stopMovie();
    showLogInSheet();
}
