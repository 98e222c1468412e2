/*
 * Runs one screen capture at a time as a cycle: showFullDesktop() marks it started and sets a
 * timer, grabDesktop() takes the still picture, present() shows the window with it, and end()
 * clears the state and reports the result. Mouse events change m_region, which paintEvent(),
 * placeToolBar() and updateCursor() read to show the region, its tool bar and the cursor.
 * m_capturing holds from start to end, also while save() has hidden the window for its dialog, so
 * a second start is ignored all that time. Copying, saving and cancelling leave through end(),
 * which lets go of the keyboard grabbed in present().
 */
#include "client/framework/ScreenCaptureWnd.h"

#include "client/framework/MsgBox.h"
#include "client/framework/ScreenCaptureTool.h"
#include "client/framework/ShellFunctions.h"
#include "client/framework/Skin.h"
#include "client/framework/StandardLocations.h"
#include "common/util/OHelperTime.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QToolButton>

namespace {

// Time for windows hidden at the start of a capture to leave the screen.
const int kSettleMs = 150;
const int kToolBarGap = 4;
const int kHandle = 5;
const QColor kShade(0, 0, 0, 110);
const QColor kChip(0, 0, 0, 160);

QPointer<ScreenCaptureWnd> g_wnd;

QColor themeColor()
{
    return Skin::instance(true)->themeColor();
}

// A rounded label with white text: the region's size, the hint.
void paintChip(QPainter& painter, const QRect& box, const QString& text)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(kChip);
    painter.drawRoundedRect(box, 2, 2);
    painter.setPen(Qt::white);
    painter.drawText(box, Qt::AlignCenter, text);
}

QRect chipRect(const QFontMetrics& metrics, const QString& text)
{
    return QRect(0, 0, metrics.horizontalAdvance(text) + 16, metrics.height() + 8);
}

// The eight grips on the corners and the middles of the sides.
void paintHandles(QPainter& painter, const QRect& region)
{
    // The last entry of each array is one pixel past the region: left 10 and width 100 give 10, 60
    // and 110.
    const int xs[] = {region.left(), region.left() + region.width() / 2, region.left() + region.width()};
    const int ys[] = {region.top(), region.top() + region.height() / 2, region.top() + region.height()};
    painter.setPen(QPen(Qt::white, 1));
    painter.setBrush(themeColor());
    for (int y : ys) {
        for (int x : xs) {
            if (x != xs[1] || y != ys[1])
                painter.drawRect(x - kHandle / 2, y - kHandle / 2, kHandle, kHandle);
        }
    }
}

Qt::CursorShape cursorOf(int part)
{
    if (part == CaptureRegion::Outside)
        return Qt::CrossCursor;
    return part == CaptureRegion::Inside ? Qt::SizeAllCursor : WndEdges::cursorFor(part);
}

} // namespace

ScreenCaptureWnd* ScreenCaptureWnd::screenCaptureWnd()
{
    if (!g_wnd && QGuiApplication::primaryScreen()) {
        g_wnd = new ScreenCaptureWnd();
        // A widget must be gone before the application object is, so the window is deleted while
        // the application shuts down; deleting null does nothing.
        qAddPostRoutine([] { delete g_wnd.data(); });
    }
    return g_wnd;
}

ScreenCaptureWnd::ScreenCaptureWnd()
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::X11BypassWindowManagerHint)
{
    setObjectName(QStringLiteral("ScreenCaptureWnd"));
    // Moves must arrive without a pressed button too, or the cursor would not follow the part
    // under it.
    setMouseTracking(true);
    m_toolBar = new QFrame(this);
    m_toolBar->setObjectName(QStringLiteral("captureToolBar"));
    auto* layout = new QHBoxLayout(m_toolBar);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    connect(addButton("btnSave", ":/Res/ScreenCapture/save.png", tr("保存 (Ctrl+S)")), &QToolButton::clicked,
            this, &ScreenCaptureWnd::save);
    connect(addButton("btnCancel", ":/Res/ScreenCapture/cancel.png", tr("取消 (Esc)")), &QToolButton::clicked,
            this, &ScreenCaptureWnd::cancel);
    QToolButton* copyButton =
        addButton("btnCopy", ":/Res/ScreenCapture/copy.png", tr("复制到剪贴板 (Enter)"));
    copyButton->setText(tr("复制"));
    copyButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    connect(copyButton, &QToolButton::clicked, this, &ScreenCaptureWnd::copy);
    m_toolBar->hide();
}

QToolButton* ScreenCaptureWnd::addButton(const QString& name, const QString& icon, const QString& tip)
{
    auto* button = new QToolButton(m_toolBar);
    button->setObjectName(name);
    button->setIcon(QIcon(icon));
    button->setIconSize(QSize(20, 20));
    button->setToolTip(tip);
    // Without a cursor of its own a button would show the one updateCursor() sets on the window.
    button->setCursor(Qt::ArrowCursor);
    button->setFocusPolicy(Qt::NoFocus);
    m_toolBar->layout()->addWidget(button);
    return button;
}

bool ScreenCaptureWnd::connectTo(QObject* receiver, const char* slot)
{
    // indexOfSlot() finds normalized signatures only: "slotScrnShotCompleted(const QImage&, bool)"
    // becomes "slotScrnShotCompleted(QImage,bool)".
    const QByteArray signature = QMetaObject::normalizedSignature(slot);
    if (!receiver || receiver->metaObject()->indexOfSlot(signature.constData()) < 0) {
        qWarning("ScreenCaptureWnd::connectTo: No such slot %s", slot);
        return false;
    }
    // A string connection names the slot behind Qt's slot code.
    const QByteArray method = QByteArray::number(QSLOT_CODE) + signature;
    connect(this, SIGNAL(captured(QImage, bool)), receiver, method.constData(), Qt::UniqueConnection);
    return true;
}

void ScreenCaptureWnd::showFullDesktop(bool full)
{
    if (m_capturing)
        return;
    // Set now rather than in grabDesktop(), so that a second call during the delay is ignored and
    // cancel() works before the window shows.
    m_capturing = true;
    m_full = full;
    QTimer::singleShot(kSettleMs, this, &ScreenCaptureWnd::grabDesktop);
}

void ScreenCaptureWnd::grabDesktop()
{
    // Cancelled before the picture was taken.
    if (!m_capturing)
        return;
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!m_full) {
        // screenAt() gives null for a point on no screen; the primary screen then stays.
        if (QScreen* under = QGuiApplication::screenAt(QCursor::pos()))
            screen = under;
    }
    // The virtual geometry spans all screens of the desktop, so its top left corner can be
    // negative when a screen lies left of or above the primary one.
    const QRect area = m_full ? screen->virtualGeometry() : screen->geometry();
    m_desktop = screen->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    if (m_desktop.isNull()) {
        // A failed grab still reports an end, so the receiver is not left waiting.
        end(QImage(), false);
        return;
    }
    setGeometry(area);
    // rect() has the new size only after setGeometry().
    m_region.setBounds(rect());
    present();
}

void ScreenCaptureWnd::present()
{
    placeToolBar();
    show();
    raise();
    activateWindow();
    // On X11 a window that bypasses the window manager is not given the focus by it; the grab
    // brings Enter and Esc here.
    grabKeyboard();
    updateCursor(mapFromGlobal(QCursor::pos()));
}

void ScreenCaptureWnd::end(const QImage& image, bool finished)
{
    // The state is reset before the signal goes out, so a slot that starts the next capture is not
    // turned away by m_capturing and does not have its new state wiped afterwards.
    m_capturing = false;
    releaseKeyboard();
    hide();
    m_toolBar->hide();
    m_desktop = QPixmap();
    m_region.clear();
    emit captured(image, finished);
}

QImage ScreenCaptureWnd::selectedImage() const
{
    // The region is in window coordinates, the picture in device pixels: at a ratio of 1.5 a
    // region at (10, 20) of 100 × 50 is cut out at (15, 30) with 150 × 75.
    const qreal ratio = m_desktop.devicePixelRatio();
    const QRect region = m_region.rect();
    const QRect pixels(QPoint(qRound(region.x() * ratio), qRound(region.y() * ratio)),
                       QSize(qRound(region.width() * ratio), qRound(region.height() * ratio)));
    QImage image = m_desktop.copy(pixels).toImage();
    image.setDevicePixelRatio(1);
    return image;
}

void ScreenCaptureWnd::copy()
{
    if (m_capturing && !m_region.isEmpty())
        end(selectedImage(), true);
}

void ScreenCaptureWnd::cancel()
{
    if (m_capturing)
        end(QImage(), false);
}

// The picture goes to a PNG file that the user names; the capture comes back
// when the user changes his mind or the file cannot be written.
void ScreenCaptureWnd::save()
{
    if (!m_capturing || m_region.isEmpty())
        return;
    const QImage image = selectedImage();
    // The keyboard grab and the topmost window would keep the user from the dialog, so both go
    // before it opens; m_region and m_desktop stay for present().
    releaseKeyboard();
    hide();
    QString folder = ScreenCaptureTool::saveFolder();
    if (folder.isEmpty())
        folder = QString::fromStdString(picturesLocation());
    const QString stamp = QDateTime::fromMSecsSinceEpoch(OHelper::GetTimeMs()).toString("yyyyMMdd_hhmmss");
    const QString name = QDir(folder).filePath(tr("截图_%1.png").arg(stamp));
    const QString path = selectSaveFile(nullptr, tr("保存截图"), name, tr("PNG 图片 (*.png)"));
    if (path.isEmpty()) {
        present();
        return;
    }
    if (!image.save(path, "PNG")) {
        showMsgBox(nullptr, tr("提示"), tr("截图保存失败：%1").arg(QDir::toNativeSeparators(path)), false);
        present();
        return;
    }
    // Remembered only after the file was written; a cancelled or failed save leaves the folder as
    // it was.
    ScreenCaptureTool::setSaveFolder(QFileInfo(path).absolutePath());
    end(QImage(), false);
}

void ScreenCaptureWnd::placeToolBar()
{
    const QRect region = m_region.rect();
    if (region.isEmpty() || m_region.dragging()) {
        m_toolBar->hide();
        return;
    }
    m_toolBar->adjustSize();
    const QSize size = m_toolBar->size();
    // Right edges aligned, just under the region. In a window 1080 high with a bar 36 high, a
    // region from 900 with height 170 gives 1074, which does not fit, so the bar goes above it at
    // 860; a region of the whole height gives 1084, then -40, and ends inside at 1040.
    QPoint at(region.left() + region.width() - size.width(), region.top() + region.height() + kToolBarGap);
    if (at.y() + size.height() > height())
        at.setY(region.top() - size.height() - kToolBarGap);
    if (at.y() < 0)
        at.setY(region.top() + region.height() - size.height() - kToolBarGap);
    at.setX(qBound(0, at.x(), width() - size.width()));
    m_toolBar->move(at);
    m_toolBar->show();
    m_toolBar->raise();
}

void ScreenCaptureWnd::updateCursor(const QPoint& pos)
{
    // A drag counts as Outside here, which keeps the cross until the drag is over.
    setCursor(cursorOf(m_region.dragging() ? int(CaptureRegion::Outside) : m_region.partAt(pos)));
}

void ScreenCaptureWnd::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawPixmap(rect(), m_desktop);
    const QRect region = m_region.rect();
    // The shade is painted through a clip without the region, so the picked part shows at full
    // brightness.
    QRegion shade(rect());
    if (!region.isEmpty())
        shade -= QRegion(region);
    painter.setClipRegion(shade);
    painter.fillRect(rect(), kShade);
    painter.setClipping(false);
    const QFontMetrics metrics = painter.fontMetrics();
    if (region.isEmpty()) {
        const QString hint = tr("按住鼠标左键拖动选择截图区域，Esc 取消");
        QRect box = chipRect(metrics, hint);
        box.moveCenter(QPoint(width() / 2, 40));
        paintChip(painter, box, hint);
        return;
    }
    painter.setPen(QPen(themeColor(), 1));
    painter.setBrush(Qt::NoBrush);
    // drawRect() with a pen of 1 covers one pixel more than the size it is given, so the region is
    // shrunk by one to keep the outline inside it.
    painter.drawRect(region.adjusted(0, 0, -1, -1));
    paintHandles(painter, region);
    const QString size = QStringLiteral("%1 × %2").arg(region.width()).arg(region.height());
    QRect box = chipRect(metrics, size);
    box.moveBottomLeft(QPoint(region.left(), region.top() - kToolBarGap));
    // No room above: the size moves into the region's top left corner.
    if (box.top() < 0)
        box.moveTopLeft(QPoint(region.left() + kToolBarGap, region.top() + kToolBarGap));
    paintChip(painter, box, size);
}

void ScreenCaptureWnd::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        // Right click: drop the region, or leave when there is none.
        if (m_region.isEmpty())
            cancel();
        m_region.clear();
        placeToolBar();
        update();
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    m_region.press(event->pos());
    placeToolBar();
    update();
}

void ScreenCaptureWnd::mouseMoveEvent(QMouseEvent* event)
{
    if (m_region.dragging()) {
        m_region.drag(event->pos());
        update();
    }
    updateCursor(event->pos());
}

void ScreenCaptureWnd::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_region.dragging())
        return;
    m_region.release(event->pos());
    placeToolBar();
    updateCursor(event->pos());
    update();
}

void ScreenCaptureWnd::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_region.partAt(event->pos()) == CaptureRegion::Inside)
        copy();
}

void ScreenCaptureWnd::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape)
        cancel();
    else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
             event->matches(QKeySequence::Copy))
        copy();
    else if (event->matches(QKeySequence::Save))
        save();
}
