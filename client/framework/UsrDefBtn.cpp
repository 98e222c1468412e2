/*
 * Paints two pictures side by side on one button and tells which of them was clicked. The mouse
 * handlers only record a combination of state flags and ask for a repaint; paintEvent turns these
 * flags into pictures, background and offsets. The release handler reads the side that the press
 * recorded, and the first paint measures the width that the press tests against.
 */
#include "client/framework/UsrDefBtn.h"

#include "client/framework/StatusPixmaps.h"

#include <QMouseEvent>
#include <QPainter>

namespace {

struct Pictures {
    int left;
    int leftActive;
    int right;
    int rightActive;
};

// Status pictures by kind: the action, then the options arrow, each normal
// and under the mouse or pressed.
const Pictures kPictures[] = {{37, 38, 39, 40}, {52, 53, 39, 40}};

const int kHoverBackground = 41;

const QPixmap& pictureOf(int kind, bool left, int state)
{
    static const QPixmap none;
    // A kind outside the table gets a null picture, which paintEvent skips.
    if (kind < 0 || kind >= int(sizeof kPictures / sizeof kPictures[0]))
        return none;
    const Pictures& p = kPictures[kind];
    // Normal stands alone, while hover (2) and pressed (2 | 4 = 6, 2 | 8 = 10) all take the active
    // picture.
    const bool normal = state == UsrDefBtn::Normal;
    return getStatusPixmap(left ? (normal ? p.left : p.leftActive) : (normal ? p.right : p.rightActive));
}

} // namespace

UsrDefBtn::UsrDefBtn(int kind, QWidget* parent) : QPushButton(parent), m_kind(kind)
{
    setMouseTracking(true);
}

void UsrDefBtn::setState(int state)
{
    m_state = state;
    update();
}

void UsrDefBtn::mousePressEvent(QMouseEvent* event)
{
    // With a left part of 28 pixels, x from 0 to 27 is left and 28 onwards is right.
    const bool onLeft = QRect(0, 0, m_leftWidth, height()).contains(event->pos());
    setState(onLeft ? MouseOver | LeftPressed : MouseOver | RightPressed);
}

void UsrDefBtn::mouseReleaseEvent(QMouseEvent*)
{
    // The side pressed decides, wherever the pointer is at release.
    if (m_state & LeftPressed)
        emit signalFstBtnClicked();
    else if (m_state & RightPressed)
        emit signalSndBtnClicked();
}

void UsrDefBtn::enterEvent(QEvent*)
{
    setState(MouseOver);
}

void UsrDefBtn::leaveEvent(QEvent*)
{
    setState(Normal);
}

void UsrDefBtn::paintEvent(QPaintEvent*)
{
    const QPixmap& left = pictureOf(m_kind, true, m_state);
    const QPixmap& right = pictureOf(m_kind, false, m_state);
    if (m_leftWidth == 0)
        m_leftWidth = left.width() + 8;

    QPainter painter(this);
    // One pixel wider on each side, so the picture's outermost edges fall outside the button.
    if (m_state & MouseOver)
        painter.drawPixmap(QRect(-1, 0, width() + 2, height()), getStatusPixmap(kHoverBackground));
    const int leftShift = (m_state & LeftPressed) ? 1 : 0;
    if (!left.isNull())
        painter.drawPixmap(3 + leftShift, 3 + leftShift, left);
    const int rightShift = (m_state & RightPressed) ? 1 : 0;
    // A left picture 20 wide puts this one at 3 + 20 + 5 = 28, the same boundary that m_leftWidth
    // gives the hit test.
    if (!right.isNull())
        painter.drawPixmap(3 + left.width() + 5 + rightShift, (height() - right.height()) / 2 + rightShift,
                           right);
}
