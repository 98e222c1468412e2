#pragma once

#include "client/framework/CaptureRegion.h"

#include <QPixmap>
#include <QWidget>

class QFrame;
class QToolButton;

// The screen capture: a window over the desktop showing a still picture of
// it, in which the user picks a region and copies it (Enter, a double click
// or the copy button), saves it to a file, or cancels (Esc, or a right click
// without a region). The end goes to the connected slot as (image, finished):
// the region's picture and true when copied, a null image and false when
// cancelled or saved. One per process; GUI thread.
class ScreenCaptureWnd : public QWidget {
    Q_OBJECT
public:
    // The process's capture window; null on a platform without a screen.
    static ScreenCaptureWnd* screenCaptureWnd();

    // Delivers the end of each capture to the receiver's slot, given by its
    // signature ("slotScrnShotCompleted(const QImage&, bool)"); once per
    // receiver and slot however often called. False when there is no such slot.
    bool connectTo(QObject* receiver, const char* slot);
    // Starts a capture of the whole desktop (full) or of the screen under the
    // cursor; the picture is taken once windows hidden for it are gone.
    void showFullDesktop(bool full);
    // From the start of a capture to its end.
    bool capturing() const { return m_capturing; }
    // The picked region in the window's coordinates; empty while none.
    QRect selection() const { return m_region.rect(); }

signals:
    void captured(const QImage& image, bool finished);

public slots:
    void copy();
    void save();
    void cancel();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    ScreenCaptureWnd();
    void grabDesktop();
    void present();
    void end(const QImage& image, bool finished);
    QImage selectedImage() const;
    void placeToolBar();
    void updateCursor(const QPoint& pos);
    QToolButton* addButton(const QString& name, const QString& icon, const QString& tip);

    QPixmap m_desktop;
    CaptureRegion m_region;
    QFrame* m_toolBar = nullptr;
    bool m_capturing = false;
    bool m_full = true;
};
