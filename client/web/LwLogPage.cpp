/*
 * A lock set by the first finished load refuses later main-frame navigations and mutes their
 * loadFinished until allowNextLoad clears it.
 */
#include "client/web/LwLogPage.h"

LwLogPage::LwLogPage(QObject* parent) : QWebEnginePage(parent)
{
    connect(this, &QWebEnginePage::loadFinished, this, [this](bool ok) {
        if (m_locked)
            return;
        m_locked = true;
        emit pageLoaded(ok);
    });
}

void LwLogPage::allowNextLoad()
{
    m_locked = false;
}

bool LwLogPage::acceptNavigationRequest(const QUrl&, NavigationType, bool isMainFrame)
{
    return !(m_locked && isMainFrame);
}
