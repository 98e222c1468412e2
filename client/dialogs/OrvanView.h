#pragma once

#include <QWebEngineView>

// The embedded browser of the organisation pages: scripts, plug-ins, local
// storage and script-opened windows on, behind the client's proxy, on a page
// that stays on the organisation web server (OrvanPage). Nothing can be
// dropped onto it.
class OrvanView : public QWebEngineView {
    Q_OBJECT
public:
    explicit OrvanView(QWidget* parent);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
};
