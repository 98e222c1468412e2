#pragma once

#include "setup/dx/dxMsg.h"

#include <QWidget>

// The Qt window of one native window: paints its layered content and reports
// the mouse to the native window layer in client coordinates.
class dxQtSurface : public QWidget {
public:
    explicit dxQtSurface(dxHwnd hwnd);

    dxHwnd Handle() const { return m_hwnd; }
    // Takes the native window's rectangle, region and content.
    void Sync();
    void SyncContent();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // The pointer in client coordinates of the native window's current rect.
    QPoint ClientPos(const QPoint& global) const;

    dxHwnd m_hwnd;
    QImage m_image;
    bool m_syncing = false;
};
