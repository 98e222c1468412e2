#include "client/dialogs/ManageOrgWindow.h"

#include "client/dialogs/OrvanView.h"

namespace {

ManageOrgWindow* g_wnd = nullptr;

} // namespace

ManageOrgWindow* ManageOrgWindow::instance(bool create)
{
    if (!g_wnd && create)
        g_wnd = new ManageOrgWindow();
    return g_wnd;
}

ManageOrgWindow::ManageOrgWindow() : OrgWebWindow(tr("管理组织"), QString())
{
    connect(m_view, &QWebEngineView::loadFinished, this, &ManageOrgWindow::slotloadFinished);
}

ManageOrgWindow::~ManageOrgWindow()
{
    if (g_wnd == this)
        g_wnd = nullptr;
}

void ManageOrgWindow::slotloadFinished(bool)
{
    connect(m_view->page(), &QWebEnginePage::linkHovered, this, &ManageOrgWindow::slotlinkHovered,
            Qt::UniqueConnection);
}

void ManageOrgWindow::slotlinkHovered(const QString&) {}
