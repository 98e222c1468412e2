#pragma once

#include "core/db/msgdb/MsgRecords.h"

#include <QPixmap>
#include <QWidget>

#include <cstdint>
#include <string>

class IMBusinessMngr;
class QLabel;
class QToolButton;

// The picture viewer's window: the picture fitted into the window, zoomed by
// the wheel or the zoom buttons, and the previous and next pictures of the
// same room (by message time, then the order stored) a button or arrow key
// away; its own close button and Escape close it. Deleted when closed. GUI
// thread.
class PicviewWnd : public QWidget {
    Q_OBJECT
public:
    // Null im: no stepping to other pictures.
    explicit PicviewWnd(IMBusinessMngr* im);
    ~PicviewWnd() override;

    // Shows the file, the picture of the room's message at place; a place
    // of row 0 is known by its time only and stands for its millisecond.
    void showPicture(const QString& path, const std::string& roomId, const Orvan::MsgPlace& place);

    const QString& path() const { return m_path; }
    // The picture's scale on screen (1 at its own size).
    double scale() const { return m_scale; }
    bool hasPicture() const { return !m_picture.isNull(); }

public slots:
    // False when the room has no picture before / after this one.
    bool showPrevious();
    bool showNext();
    void zoomIn();
    void zoomOut();
    // Back to the picture fitted into the window.
    void fitToWindow();

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void load(const QString& path);
    bool step(bool forward);
    // The path of the room's picture after (or before) the one on show, and
    // its place; empty when there is none.
    std::string neighbour(bool forward, Orvan::MsgPlace& place) const;
    // Each stepping button is on only while there is a picture that way.
    void updateSteps();
    QRect pictureArea() const;
    double fittedScale() const;
    void updateTitle();

    IMBusinessMngr* m_im;
    QString m_path;
    std::string m_roomId;
    Orvan::MsgPlace m_place;
    QPixmap m_picture;
    double m_scale = 1;
    bool m_fitted = true;
    QWidget* m_toolBar = nullptr;
    QLabel* m_status = nullptr;
    QToolButton* m_prev = nullptr;
    QToolButton* m_next = nullptr;
};
