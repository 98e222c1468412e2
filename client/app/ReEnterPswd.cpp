/*
 * Prompts for the current account's password and hands what is typed to loginByPassword. The first
 * instance(true) builds the window and the destructor clears the shared pointer, so a later call
 * can build another. Cancel and a non-empty password both end in close(), where closeEvent decides
 * from quietClose whether the main window is told.
 */
#include "client/app/ReEnterPswd.h"

#include "client/app/AppMainFrame.h"
#include "client/app/MainWnd.h"
#include "client/app/QtOrvanClient.h"
#include "client/framework/InputTipWnd.h"

#include <QCloseEvent>
#include <QLineEdit>
#include <QPushButton>

namespace {

ReEnterPswd* g_wnd = nullptr;

} // namespace

ReEnterPswd* ReEnterPswd::instance(bool create)
{
    if (!g_wnd && create)
        g_wnd = new ReEnterPswd();
    return g_wnd;
}

ReEnterPswd::ReEnterPswd() : BaseWnd(nullptr)
{
    loadDescription(QStringLiteral(":/wnd/ReEnterPswd.xml"), true);
    setResizable(false);
    if (auto* account = findChild<QLineEdit*>(QStringLiteral("editAcct")))
        account->setText(QtOrvanClient::instance()->account());
    // Enter in the password field signs in.
    if (auto* ok = findChild<QPushButton*>(QStringLiteral("btnOK")))
        ok->setDefault(true);
    m_editPwd = findChild<QLineEdit*>(QStringLiteral("editPwd"));
    if (m_editPwd) {
        m_editPwd->installEventFilter(this);
        m_editPwd->setFocus();
    }
    // The main window sits above this component: connected by name.
    if (MainWnd* main = appMainWnd())
        connect(this, SIGNAL(signalReShowWnd()), main, SLOT(slotPwdChanged()));
}

ReEnterPswd::~ReEnterPswd()
{
    if (g_wnd == this)
        g_wnd = nullptr;
}

void ReEnterPswd::on_btnOK_clicked()
{
    if (!m_editPwd || m_editPwd->text().isEmpty()) {
        InputTipWnd tip(tr("请输入您的密码"), m_editPwd, 0);
        tip.exec();
        quietClose = false;
        return;
    }
    QtOrvanClient::instance()->loginByPassword(m_editPwd->text());
    close();
}

void ReEnterPswd::on_btnCancel_clicked()
{
    // Must be cleared before close(), because closeEvent reads it while close() is running.
    quietClose = false;
    close();
}

void ReEnterPswd::closeEvent(QCloseEvent* event)
{
    if (!quietClose)
        emit signalReShowWnd();
    BaseWnd::closeEvent(event);
    // Set after the base class has run, so the window closes even if that handler ignored the
    // event.
    event->accept();
}
