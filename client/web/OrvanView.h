#pragma once

#include <QWebEngineView>

#include <functional>

// The embedded browser of the organisation pages: scripts, plug-ins, local
// storage and script-opened windows on, on a page that stays on the
// organisation web server (OrvanPage). Nothing can be dropped onto it. The
// program sets the proxy (the application's) before it makes one.
class OrvanView : public QWebEngineView {
    Q_OBJECT
public:
    // home: the web server's address; openOutside opens a link elsewhere.
    OrvanView(QWidget* parent, const QUrl& home, std::function<void(const QUrl&)> openOutside);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
};
