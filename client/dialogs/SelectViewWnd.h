#pragma once

#include <QPixmap>
#include <QRect>
#include <QWidget>

// The picture area of the avatar window: the picture fitted into the view
// (never enlarged) and turned in steps of 90 degrees, under a dark veil with a
// square selection that the mouse moves, or resizes by one of its eight
// handles, without leaving the picture. Each new selection is cut out of the
// shown picture and announced with shotPixmapUpdate.
class SelectViewWnd : public QWidget {
    Q_OBJECT
public:
    explicit SelectViewWnd(QWidget* parent = nullptr);

    // Reads the picture of a non-empty path; an unreadable file leaves no
    // picture.
    void setPath(const QString& path);
    // Fits the picture unturned and starts a new selection.
    void reset();
    void rotateLeft();
    void rotateRight();

    QRect imageRect() const { return m_imageRect; }
    QRect selection() const { return m_selection; }
    int angle() const { return m_angle; }
    const QPixmap& displayPixmap() const { return m_display; }
    const QPixmap& result() const { return m_result; }

signals:
    void shotPixmapUpdate(const QPixmap& picture);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    enum Drag { None = 0, Moving, Moved, Resizing, Resized };

    void fit(int angle);
    void cutResult();
    QRect handleRect(int handle) const;
    int handleAt(const QPoint& point) const;
    void updateCursor(const QPoint& point);
    void dragStep(const QPoint& point);
    void moveSelection();
    void resizeSelection();
    void resizeByCorner();
    void resizeByEdge();

    QString m_path;
    QPixmap m_loaded;
    QPixmap m_result;
    QPixmap m_display;
    QRect m_imageRect;
    QRect m_selection;
    QRect m_source;
    QPoint m_press;
    QPoint m_current;
    int m_drag = None;
    // 1 to 8 clockwise from the top-left corner.
    int m_handle = 0;
    int m_angle = 0;
};
