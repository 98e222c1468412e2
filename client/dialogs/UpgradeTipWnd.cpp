/*
 * Shows the tip whose buttons start the updater or end the session, and remembers the tip that
 * instance() made until it is destroyed.
 */
#include "client/dialogs/UpgradeTipWnd.h"

#include "client/app/UpdateCheck.h"
#include "client/app/User.h"

namespace {

UpgradeTipWnd* g_upgradeTipWnd = nullptr;

} // namespace

UpgradeTipWnd* UpgradeTipWnd::instance(bool create)
{
    if (!g_upgradeTipWnd && create)
        g_upgradeTipWnd = new UpgradeTipWnd();
    return g_upgradeTipWnd;
}

UpgradeTipWnd::UpgradeTipWnd() : BaseWnd(nullptr)
{
    loadDescription(QStringLiteral(":/wnd/upgradeTipWnd.xml"), true);
    setResizable(false);
    setWindowTitle(tr("提示"));
}

UpgradeTipWnd::~UpgradeTipWnd()
{
    // A tip constructed directly is not the remembered one, so its destruction must leave the
    // pointer alone.
    if (g_upgradeTipWnd == this)
        g_upgradeTipWnd = nullptr;
}

void UpgradeTipWnd::on_btnUpgrade_clicked()
{
    launchUpdater();
}

void UpgradeTipWnd::on_btnClose_clicked()
{
    close();
    User::instance(true)->quit(false);
}
