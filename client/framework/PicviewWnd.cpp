/*
 * Shows one picture in a window of its own and steps through the pictures of its room. showPicture
 * and step both set the place first, then load the file, which fits and titles it, and then ask
 * the manager which ways can still be stepped. Stepping works from the room and place, painting
 * from the picture and scale, so a file that cannot be shown does not stop the stepping. Buttons,
 * wheel and keys share the same slots.
 */
#include "client/framework/PicviewWnd.h"

#include "client/framework/PictureFile.h"
#include "client/framework/WidgetHelpers.h"
#include "core/messaging/IMBusinessMngr.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <limits>

namespace {

// From scale 1, one step in gives 1.25 and a second 1.5625; one step out gives 0.8.
const double kZoomStep = 1.25;
// Floor for fitting as well as zooming: a picture that would need 0.03 to fit is shown at 0.05 and
// spills over the area.
const double kMinScale = 0.05;
const double kMaxScale = 16;
const int kMargin = 12;
const QSize kStartSize(720, 540);

QToolButton* toolButton(QWidget* parent, const QString& name, const QString& text)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(text);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    // The window's keys (arrows, Escape) stay the window's: a focused button
    // would take the arrows to move the focus.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

PicviewWnd::PicviewWnd(IMBusinessMngr* im) : QWidget(nullptr, Qt::Window), m_im(im)
{
    setObjectName(QStringLiteral("PicviewWnd"));
    // close() destroys the window, so a pointer kept elsewhere must notice that, as Picview's
    // QPointer does.
    setAttribute(Qt::WA_DeleteOnClose);
    // Closing the viewer as the last open window must not end the application.
    setAttribute(Qt::WA_QuitOnClose, false);
    setMinimumSize(360, 280);
    resize(kStartSize);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor("#2b2f33"));
    setPalette(colours);
    setAutoFillBackground(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The stretch keeps the space above the tool bar free of widgets; paintEvent draws the picture
    // there, straight onto the window.
    layout->addStretch(1);
    m_toolBar = new QWidget(this);
    m_toolBar->setObjectName(QStringLiteral("picviewToolBar"));
    m_toolBar->setStyleSheet(QStringLiteral("#picviewToolBar{background:#1f2226;} QToolButton{color:#ffffff;"
                                            "padding:4px 10px;} QToolButton:disabled{color:#6c737a;}"
                                            " QLabel{color:#c9ced4;}"));
    auto* bar = new QHBoxLayout(m_toolBar);
    bar->setContentsMargins(8, 4, 8, 4);
    m_prev = toolButton(m_toolBar, QStringLiteral("btnPrevious"), tr("上一张"));
    m_next = toolButton(m_toolBar, QStringLiteral("btnNext"), tr("下一张"));
    QToolButton* zoomIn = toolButton(m_toolBar, QStringLiteral("btnZoomIn"), tr("放大"));
    QToolButton* zoomOut = toolButton(m_toolBar, QStringLiteral("btnZoomOut"), tr("缩小"));
    QToolButton* fit = toolButton(m_toolBar, QStringLiteral("btnFit"), tr("适合窗口"));
    // Without a window manager the window has no title bar of its own.
    QToolButton* closer = toolButton(m_toolBar, QStringLiteral("btnClose"), QString());
    closer->setIcon(QIcon(QStringLiteral(":/Res/Picview/close.png")));
    closer->setIconSize(QSize(20, 20));
    closer->setToolTip(tr("关闭"));
    m_status = new QLabel(m_toolBar);
    m_status->setObjectName(QStringLiteral("labelScale"));
    bar->addWidget(m_prev);
    bar->addWidget(m_next);
    bar->addStretch(1);
    bar->addWidget(m_status);
    bar->addStretch(1);
    bar->addWidget(zoomOut);
    bar->addWidget(zoomIn);
    bar->addWidget(fit);
    bar->addSpacing(12);
    bar->addWidget(closer);
    layout->addWidget(m_toolBar);
    connect(m_prev, &QToolButton::clicked, this, &PicviewWnd::showPrevious);
    connect(m_next, &QToolButton::clicked, this, &PicviewWnd::showNext);
    connect(zoomIn, &QToolButton::clicked, this, &PicviewWnd::zoomIn);
    connect(zoomOut, &QToolButton::clicked, this, &PicviewWnd::zoomOut);
    connect(fit, &QToolButton::clicked, this, &PicviewWnd::fitToWindow);
    connect(closer, &QToolButton::clicked, this, &QWidget::close);
}

PicviewWnd::~PicviewWnd() = default;

void PicviewWnd::showPicture(const QString& path, const std::string& roomId, const Orvan::MsgPlace& place)
{
    m_roomId = roomId;
    m_place = place;
    load(path);
    updateSteps();
}

void PicviewWnd::load(const QString& path)
{
    m_path = path;
    m_picture = QPixmap::fromImage(readPictureFile(path, QSize(), kPicturePixelCap));
    // Comes after path and picture are replaced, since the scale and the title are worked out from
    // them.
    fitToWindow();
}

bool PicviewWnd::showPrevious()
{
    return step(false);
}

bool PicviewWnd::showNext()
{
    return step(true);
}

std::string PicviewWnd::neighbour(bool forward, Orvan::MsgPlace& place) const
{
    if (!m_im || m_roomId.empty())
        return std::string();
    // Both ends start at the picture on show: for time 1000 and row 7 both are (1000, 7), while
    // row 0 gives (1000, 0) and (1000, max), the whole millisecond.
    Orvan::MsgPlace lower = m_place;
    Orvan::MsgPlace upper = m_place;
    // Known by its time only: after every picture of its millisecond.
    if (upper.row == 0)
        upper.row = std::numeric_limits<int64_t>::max();
    const std::vector<std::string> paths = forward ? m_im->GetNextImages(m_roomId, lower, upper, 1)
                                                   : m_im->GetLastImages(m_roomId, lower, upper, 1);
    if (paths.empty())
        return std::string();
    // The new place is read from the end that faces the step; when nothing was found, the caller's
    // place stays untouched.
    place = forward ? upper : lower;
    return paths.front();
}

void PicviewWnd::updateSteps()
{
    Orvan::MsgPlace place;
    m_prev->setEnabled(!neighbour(false, place).empty());
    m_next->setEnabled(!neighbour(true, place).empty());
}

// The room's picture message after (or before) the one on show.
bool PicviewWnd::step(bool forward)
{
    Orvan::MsgPlace place;
    const std::string path = neighbour(forward, place);
    // The arrow keys come here whatever the button's state, so finding nothing is normal; place
    // and picture stay as they were.
    if (path.empty()) {
        (forward ? m_next : m_prev)->setEnabled(false);
        return false;
    }
    m_place = place;
    load(QString::fromStdString(path));
    updateSteps();
    return true;
}

QRect PicviewWnd::pictureArea() const
{
    // The bar's size hint is known even before the layout has placed it. With a bar 40 high, a 720
    // x 540 window leaves 696 x 476.
    return QRect(0, 0, width(), height() - m_toolBar->sizeHint().height())
        .adjusted(kMargin, kMargin, -kMargin, -kMargin);
}

double PicviewWnd::fittedScale() const
{
    if (m_picture.isNull())
        return 1;
    const QRect area = pictureArea();
    // The tighter side decides: 1392 x 476 in an area of 696 x 476 gives min(0.5, 1) = 0.5. A
    // picture smaller than the area stays at 1.
    const double fit =
        std::min(double(area.width()) / m_picture.width(), double(area.height()) / m_picture.height());
    return std::max(kMinScale, std::min(1.0, fit));
}

void PicviewWnd::fitToWindow()
{
    // While this is set, resizeEvent fits the picture again; a zoom clears it, and loading another
    // picture sets it.
    m_fitted = true;
    m_scale = fittedScale();
    updateTitle();
    update();
}

void PicviewWnd::zoomIn()
{
    m_fitted = false;
    // The last step is cut short: 13 * 1.25 = 16.25 becomes 16.
    m_scale = std::min(kMaxScale, m_scale * kZoomStep);
    updateTitle();
    update();
}

void PicviewWnd::zoomOut()
{
    m_fitted = false;
    m_scale = std::max(kMinScale, m_scale / kZoomStep);
    updateTitle();
    update();
}

void PicviewWnd::updateTitle()
{
    const QString name = m_path.section(QLatin1Char('/'), -1);
    setWindowTitle(name.isEmpty() ? tr("图片查看") : name);
    m_status->setText(m_picture.isNull() ? tr("图片无法显示")
                                         : QStringLiteral("%1%").arg(qRound(m_scale * 100)));
}

void PicviewWnd::paintEvent(QPaintEvent*)
{
    if (m_picture.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRect area = pictureArea();
    QRect target(QPoint(), m_picture.size() * m_scale);
    target.moveCenter(area.center());
    // Adding the margin back gives the whole space above the tool bar: an enlarged picture may
    // cover the margin but not run under the bar.
    painter.setClipRect(area.adjusted(-kMargin, -kMargin, kMargin, kMargin));
    painter.drawPixmap(target, m_picture);
}

void PicviewWnd::wheelEvent(QWheelEvent* event)
{
    // One zoom step per event, however large the delta; a purely sideways scroll has y 0 and
    // changes nothing.
    const int delta = event->angleDelta().y();
    if (delta > 0)
        zoomIn();
    else if (delta < 0)
        zoomOut();
}

void PicviewWnd::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Left:
        showPrevious();
        break;
    case Qt::Key_Right:
        showNext();
        break;
    case Qt::Key_Escape:
        close();
        break;
    default:
        QWidget::keyPressEvent(event);
    }
}

void PicviewWnd::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_fitted)
        fitToWindow();
}
