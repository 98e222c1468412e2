#include "client/dialogs/CreateOrgWindow.h"

namespace {

CreateOrgWindow* g_wnd = nullptr;

} // namespace

CreateOrgWindow* CreateOrgWindow::instance(bool create)
{
    if (!g_wnd && create)
        g_wnd = new CreateOrgWindow();
    return g_wnd;
}

CreateOrgWindow::CreateOrgWindow() : OrgWebWindow(tr("创建组织"), QStringLiteral("&act=cjzz")) {}

CreateOrgWindow::~CreateOrgWindow()
{
    if (g_wnd == this)
        g_wnd = nullptr;
}
