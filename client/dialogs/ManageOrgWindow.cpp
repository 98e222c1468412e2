/*
 * Extends the shared organisation web window with signals of its view and page. The link signal
 * belongs to the page, so it is connected only once a load has finished.
 */
#include "client/dialogs/ManageOrgWindow.h"

#include "client/web/IWebView.h"

#include <QWidget>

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
    // The view's type is the web library's: wired by name.
    if (m_view)
        connect(m_view->widget(), SIGNAL(loadFinished(bool)), this, SLOT(slotloadFinished(bool)));
}

ManageOrgWindow::~ManageOrgWindow()
{
    if (g_manageOrgWnd == this)
        g_manageOrgWnd = nullptr;
}

void ManageOrgWindow::slotloadFinished(bool)
{
    // Runs after each load; the unique connection keeps repeated loads of one page from adding
    // duplicates.
    connect(m_view->page(), SIGNAL(linkHovered(QString)), this, SLOT(slotlinkHovered(QString)),
            Qt::UniqueConnection);
}

void ManageOrgWindow::slotlinkHovered(const QString&) {}
