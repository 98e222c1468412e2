/*
 * Opens the shared organisation web window on its creation page; instance hands out the single
 * window, and the destructor clears the pointer.
 */
#include "client/dialogs/CreateOrgWindow.h"

namespace {

CreateOrgWindow* g_createOrgWnd = nullptr;

} // namespace

CreateOrgWindow* CreateOrgWindow::instance(bool create)
{
    if (!g_createOrgWnd && create)
        g_createOrgWnd = new CreateOrgWindow();
    return g_createOrgWnd;
}

CreateOrgWindow::CreateOrgWindow() : OrgWebWindow(tr("创建组织"), QStringLiteral("&act=cjzz")) {}

CreateOrgWindow::~CreateOrgWindow()
{
    if (g_createOrgWnd == this)
        g_createOrgWnd = nullptr;
}
