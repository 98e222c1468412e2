/*
 * Builds a frameless pop-up whose visible form is a polygon with an arrow at the bottom. The
 * constructor works in a fixed order: it lays out icon and text, fixes the size, cuts the window
 * to the polygon, then moves and shows it. outline serves both the mask and the painting, so the
 * drawn border follows the cut edge. It is computed from the window's size, which is why sizing
 * comes before cutting.
 */
#include "client/framework/InputTipWnd.h"

#include <QBitmap>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPolygon>

namespace {

const int kMaxTextWidth = 260;
const QColor kFill(255, 255, 225);

// A rectangle with a downward arrow, 8 wide and 4 high, in its bottom edge
// at x = arrow; the body ends at y = height - 5.
QPolygon bubble(int width, int height, int arrow)
{
    // For a bubble 100 by 40 with arrow = 25 the body ends at y = 35 and the tip is at (29, 39).
    const int body = height - 5;
    QPolygon outline;
    outline << QPoint(width - 1, body) << QPoint(width - 1, 0) << QPoint(0, 0) << QPoint(0, body)
            << QPoint(arrow, body) << QPoint(arrow + 4, height - 1) << QPoint(arrow + 8, body)
            << QPoint(width - 1, body);
    return outline;
}

} // namespace

InputTipWnd::InputTipWnd(const QString& text, QWidget* anchor, int placement)
    : QDialog(nullptr), m_anchor(anchor), m_text(text), m_placement(placement)
{
    setWindowFlags(Qt::FramelessWindowHint | Qt::Popup);
    // The system's pop-up shadow stays.
    setWindowFlags(windowFlags() & ~Qt::NoDropShadowWindowHint);
    if (text.isEmpty())
        return;

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(9, 4, 9, 8);
    layout->setSpacing(2);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    auto* icon = new QLabel(this);
    icon->setPixmap(QPixmap(tr(":/Res/ToolTip/tip.png")));
    icon->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    layout->addWidget(icon);

    auto* label = new QLabel(this);
    label->setObjectName(QStringLiteral("tipText"));
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setText(text);
    // Short text keeps its one-line width; longer text wraps at 260 pixels and grows in height.
    const int width = qMin(fontMetrics().horizontalAdvance(text), kMaxTextWidth);
    const int height = label->heightForWidth(width);
    label->setFixedSize(width, height);
    layout->addWidget(label);
    // The 12 added to the height is the top and bottom margins, 4 + 8.
    setFixedSize(width + 32, height + 12);
    cutToBubble();
    place();
}

QPolygon InputTipWnd::outline() const
{
    // The tip lies 4 right of the arrow's start, so subtracting 4 puts it at the middle.
    return bubble(width(), height(), m_placement == 2 ? width() / 2 - 4 : width() / 4);
}

// Before the tip is shown: a shape set after the first paint leaves the cut
// part black on an X server without compositing.
void InputTipWnd::cutToBubble()
{
    QBitmap mask(size());
    mask.clear();
    QPainter maskPainter(&mask);
    maskPainter.setBrush(Qt::color1);
    maskPainter.setPen(QPen(Qt::color1, 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    maskPainter.drawPolygon(outline());
    maskPainter.end();
    setMask(mask);
}

void InputTipWnd::place()
{
    if (!m_anchor || m_placement < 0 || m_placement > 2)
        return;
    const QPoint topLeft = m_anchor->mapToGlobal(QPoint(0, 0));
    const QPoint topRight = m_anchor->mapToGlobal(m_anchor->rect().topRight());
    const int w = width();
    int x = 0;
    // The arrow starts at w / 4, so it lands 15 inside the anchor's edge: w = 200 and an anchor at
    // 100 give x = 65 and the arrow at 115.
    if (m_placement == 0)
        x = topLeft.x() - w / 4 + 15;
    else if (m_placement == 1)
        x = topRight.x() - w / 4 - 15;
    else
        x = topLeft.x() + m_anchor->width() / 2 - w / 2;
    move(x, topLeft.y() - height());
    show();
}

void InputTipWnd::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setBrush(kFill);
    painter.setPen(Qt::gray);
    painter.drawPolygon(outline());
}
