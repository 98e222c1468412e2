#pragma once

#include <QPoint>
#include <Qt>

class QAbstractScrollArea;
class QRect;
class QTextEdit;
class TxBlockData;
class TxButton;
class TxObjectData;

namespace ovtest {

// Mouse steps on a chat view's viewport, delivered as the viewport receives
// them (its event filters first, then the view): press, move with the held
// buttons, release, double click (press, release, double click, release),
// leave and context menu. Points are viewport points; onMessage and
// onButton aim at what the last paint laid out.
class ViewMouse {
public:
    explicit ViewMouse(QAbstractScrollArea& view);

    // The centre of a message's painted rectangle (its bubble).
    QPoint onMessage(const TxBlockData& data) const;
    // The centre of a button: object buttons are laid out in document
    // coordinates (the scroll value is taken off), the avatar and read
    // buttons in viewport coordinates.
    QPoint onButton(const TxButton& button, bool inDocument = true) const;

    void press(const QPoint& pos, Qt::MouseButton button = Qt::LeftButton);
    void move(const QPoint& pos);
    void release(const QPoint& pos, Qt::MouseButton button = Qt::LeftButton);
    void click(const QPoint& pos);
    void doubleClick(const QPoint& pos);
    void leave();
    void contextMenu(const QPoint& pos);

private:
    void send(int type, const QPoint& pos, Qt::MouseButton button);

    QAbstractScrollArea& m_view;
    Qt::MouseButtons m_held = Qt::NoButton;
};

// Scrolls the view to the object's paragraph, as the user sees it, paints it
// (which lays the buttons out) and clicks its first button; false when it has
// none.
bool clickObjectButton(QTextEdit& view, const TxObjectData& object);

} // namespace ovtest
