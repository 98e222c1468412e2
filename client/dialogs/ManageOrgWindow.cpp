#include "client/dialogs/ManageOrgWindow.h"

#include "client/dialogs/OrvanView.h"

namespace {

ManageOrgWindow* g_manageOrgWnd = nullptr;

} // namespace

ManageOrgWindow* ManageOrgWindow::instance(bool create)
{
    if (!g_manageOrgWnd && create)
        g_manageOrgWnd = new ManageOrgWindow();
    return g_manageOrgWnd;
}

ManageOrgWindow::ManageOrgWindow() : OrgWebWindow(tr("管理组织"), QString())
{
    connect(m_view, &QWebEngineView::loadFinished, this, &ManageOrgWindow::slotloadFinished);
}

ManageOrgWindow::~ManageOrgWindow()
{
    if (g_manageOrgWnd == this)
        g_manageOrgWnd = nullptr;
}

void ManageOrgWindow::slotloadFinished(bool)
{
    connect(m_view->page(), &QWebEnginePage::linkHovered, this, &ManageOrgWindow::slotlinkHovered,
            Qt::UniqueConnection);
}

void ManageOrgWindow::slotlinkHovered(const QString&) {}
