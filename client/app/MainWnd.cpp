#include "client/app/MainWnd.h"

#include "client/app/AppMainFrame.h"
#include "client/app/ChatWndRegistry.h"
#include "client/app/TrayIcon.h"
#include "client/app/User.h"
#include "client/framework/MyEventFliter.h"
#include "client/framework/UiLoader.h"
#include "client/framework/WidgetHelpers.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QVBoxLayout>

MainWnd::MainWnd() : BaseWnd(nullptr)
{
    User::instance(true)->init();
    setupUi();
    setMinimumSize(286, 675);
    setMaximumWidth(553);
    ChatWndRegistry::instance(true)->setDefaultSize(User::instance(false)->config.chatWndSize);
}

MainWnd::~MainWnd() = default;

void MainWnd::setupUi()
{
    auto* layout = new QVBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setLayout(layout);
    loadDescription(QStringLiteral(":/wnd/mainframe.xml"), true);
    setMinimumSize(270, 660);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().right() - 360, 10);

    m_mainForm = loadUiWidget(QStringLiteral(":/ui/main.ui"));
    layout->addWidget(m_mainForm);
    new MyEventFliter(m_mainForm->findChild<QWidget*>(QStringLiteral("widget_2")));
    QMetaObject::connectSlotsByName(this);
    m_name = m_mainForm->findChild<QLabel*>(QStringLiteral("labelName"));
    m_signWidget = m_mainForm->findChild<QStackedWidget*>(QStringLiteral("signWidget"));
    m_signButton = m_mainForm->findChild<QPushButton*>(QStringLiteral("btnSign"));

    const User* user = User::instance(false);
    setNameText(user->name);
    setSignatureText(user->signature);

    setupPresence();
    if (user->config.wndTopMost)
        setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    if (TrayIcon* tray = appTrayIcon()) {
        tray->updateStatusIcon();
        tray->setToolTip(QStringLiteral("Orvan：") + user->name);
    }
}

void MainWnd::setNameText(const QString& name)
{
    m_name->setFont(makeFont(QStringLiteral("微软雅黑"), 12));
    m_name->setText(name);
    m_name->setToolTip(name);
}

void MainWnd::setSignatureText(const QString& signature)
{
    if (signature.isEmpty()) {
        m_signButton->setText(QStringLiteral("编辑个性签名"));
        return;
    }
    QString text = signature;
    text.replace('\n', ' ').replace('&', QStringLiteral("&&"));
    m_signButton->setText(
        m_signButton->fontMetrics().elidedText(text, Qt::ElideRight, m_signButton->width()));
}
