#include "client/web/OrvanView.h"

#include "client/web/OrvanPage.h"

#include <QWebEnginePage>
#include <QWebEngineSettings>

OrvanView::OrvanView(QWidget* parent, const QUrl& home, std::function<void(const QUrl&)> openOutside)
    : QWebEngineView(parent)
{
    setPage(new OrvanPage(home, std::move(openOutside), this));
    QWebEngineSettings* web = settings();
    for (QWebEngineSettings::WebAttribute attribute :
         {QWebEngineSettings::JavascriptEnabled, QWebEngineSettings::PluginsEnabled,
          QWebEngineSettings::LocalStorageEnabled, QWebEngineSettings::LinksIncludedInFocusChain,
          QWebEngineSettings::LocalContentCanAccessRemoteUrls, QWebEngineSettings::JavascriptCanOpenWindows})
        web->setAttribute(attribute, true);
}

// Presses inside the page reach the engine's own child widget; the view itself
// passes one on only for a page that talks to the program.
void OrvanView::mousePressEvent(QMouseEvent* event)
{
    if (!page() || page()->webChannel())
        QWidget::mousePressEvent(event);
}

void OrvanView::dragEnterEvent(QDragEnterEvent*) {}
