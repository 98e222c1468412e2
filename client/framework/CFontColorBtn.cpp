/*
 * Draws a tool button as an image with a colour bar and offers a pop-up grid of swatches. Each
 * swatch is an action carrying its colour as data; when triggered, slotColorChange stores that
 * colour and emits it, while a plain click emits the stored one unchanged. Hover and mouse events
 * only choose which image path is current, and paintEvent loads and draws that image.
 */
#include "client/framework/CFontColorBtn.h"

#include "client/framework/Menu.h"
#include "client/framework/WidgetHelpers.h"

#include <QAction>
#include <QEvent>
#include <QGridLayout>
#include <QPaintEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {

const int kRows = 6;
const int kColumns = 8;
const int kSwatch = 16;
// In the button's own coordinates, so it fits the fixed size of 36 x 24 set in the constructor.
const QRect kColorBar(7, 16, 9, 2);

// The swatch colours, row by row: red alternates between two values along a
// row while green climbs in pairs; blue is set by the row.
QColor paletteColor(int row, int column)
{
    // Row 4, column 3 gives red 85 + 170 = 255, green 85 and blue 127 (4 % 3 = 1). The one
    // exception is the end of row 0, where green is 250 instead of 255.
    static const int kGreen[kColumns] = {0, 0, 85, 85, 170, 170, 255, 255};
    static const int kBlue[3] = {0, 127, 255};
    const int red = (row < 3 ? 0 : 85) + (column % 2) * 170;
    const int green = (row == 0 && column == 7) ? 250 : kGreen[column];
    return QColor(red, green, kBlue[row % 3]);
}

} // namespace

CFontColorBtn::CFontColorBtn(QWidget* parent) : QToolButton(parent), m_color(QStringLiteral("#000000"))
{
    // Splits the button in two: the main part emits clicked, the arrow opens the menu.
    setPopupMode(QToolButton::MenuButtonPopup);
    setAutoFillBackground(true);
    // Hover events switch the image.
    setAttribute(Qt::WA_Hover);
    buildPopup();
    connect(this, &QToolButton::clicked, this, &CFontColorBtn::slotClicked);
    setFixedSize(36, 24);
}

CFontColorBtn::~CFontColorBtn() = default;

void CFontColorBtn::buildPopup()
{
    auto* grid = new QGridLayout;
    grid->setAlignment(Qt::AlignCenter);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(2);
    for (int row = 0; row < kRows; ++row) {
        for (int column = 0; column < kColumns; ++column) {
            const QColor colour = paletteColor(row, column);
            QPixmap swatch(kSwatch, kSwatch);
            swatch.fill(colour);
            auto* action = new QAction(QIcon(swatch), QString(), this);
            // slotColorChange reads the colour back from here, so no table from action to colour
            // is needed.
            action->setData(colour);
            connect(action, &QAction::triggered, this, &CFontColorBtn::slotColorChange);
            auto* button = new QToolButton;
            button->setFixedSize(kSwatch, kSwatch);
            button->setAutoRaise(true);
            button->setDefaultAction(action);
            grid->addWidget(button, row, column);
        }
    }
    // The buttons were made without a parent; setting the grid as this widget's layout makes the
    // widget their owner.
    auto* swatches = new QWidget;
    swatches->setLayout(grid);
    auto* layout = new QVBoxLayout;
    layout->addWidget(swatches);
    auto* popup = new Menu(this);
    popup->setObjectName(QStringLiteral("fontColorPopup"));
    popup->setLayout(layout);
    setMenu(popup);
}

void CFontColorBtn::setIconPaths(const QString& normal, const QString& hover, const QString& third)
{
    m_normalImage = normal;
    m_hoverImage = hover;
    m_thirdImage = third;
    showImage(m_normalImage);
}

void CFontColorBtn::showImage(const QString& path)
{
    m_currentImage = path;
    update();
}

void CFontColorBtn::slotClicked()
{
    emit sigColorChanged(m_color);
}

void CFontColorBtn::slotColorChange()
{
    // The action comes from sender(), so a direct call, not made through a signal, changes
    // nothing.
    auto* action = qobject_cast<QAction*>(sender());
    if (!action)
        return;
    // The pop-up closes before the signal goes out, so receivers run with it already gone.
    if (menu())
        menu()->close();
    m_color = action->data().value<QColor>();
    update();
    emit sigColorChanged(m_color);
}

bool CFontColorBtn::event(QEvent* event)
{
    if (event->type() == QEvent::HoverEnter)
        showImage(m_hoverImage);
    else if (event->type() == QEvent::HoverLeave)
        showImage(m_normalImage);
    // The base class still gets the hover events, as its own state depends on them.
    return QToolButton::event(event);
}

void CFontColorBtn::mousePressEvent(QMouseEvent* event)
{
    showImage(m_hoverImage);
    QToolButton::mousePressEvent(event);
}

void CFontColorBtn::mouseReleaseEvent(QMouseEvent* event)
{
    showImage(m_normalImage);
    QToolButton::mouseReleaseEvent(event);
}

// The image in its own pixels, then the bar; the button's style is not drawn.
void CFontColorBtn::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QPixmap image = loadPicture(m_currentImage, devicePixelRatioF());
    if (!image.isNull()) {
        const QRectF area(QPointF(0, 0), QSizeF(event->rect().size()));
        const qreal ratio = image.devicePixelRatio();
        // The source rectangle counts image pixels: at a ratio of 2, an area of 36 x 24 takes 72 x
        // 48 of them, so the image is not scaled to fit.
        painter.drawPixmap(area, image, QRectF(QPointF(0, 0), area.size() * ratio));
    }
    // Painted last, so that the bar lies over the image.
    painter.fillRect(kColorBar, m_color);
}
