#include "client/dialogs/OrvanView.h"

#include "client/app/QtOrvanClient.h"
#include "client/dialogs/OrvanPage.h"
#include "client/dialogs/WebProxy.h"

#include <QWebEnginePage>
#include <QWebEngineSettings>

OrvanView::OrvanView(QWidget* parent) : QWebEngineView(parent)
{
    setPage(new OrvanPage(QUrl(QString::fromStdString(QtOrvanClient::instance()->WebServerUrl())), this));
    QWebEngineSettings* web = settings();
    for (QWebEngineSettings::WebAttribute attribute :
         {QWebEngineSettings::JavascriptEnabled, QWebEngineSettings::PluginsEnabled,
          QWebEngineSettings::LocalStorageEnabled, QWebEngineSettings::LinksIncludedInFocusChain,
          QWebEngineSettings::LocalContentCanAccessRemoteUrls, QWebEngineSettings::JavascriptCanOpenWindows})
        web->setAttribute(attribute, true);
    applyWebPageProxy();
}

// Presses inside the page reach the engine's own child widget; the view itself
// passes one on only for a page that talks to the program.
void OrvanView::mousePressEvent(QMouseEvent* event)
{
    if (!page() || page()->webChannel())
        QWidget::mousePressEvent(event);
}

void OrvanView::dragEnterEvent(QDragEnterEvent*) {}
