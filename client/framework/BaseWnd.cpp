/*
 * Builds a frameless window from a parsed description and does by hand what a system frame would
 * do: painting, moving, resizing and the system buttons. A derived class loads its description
 * before showing the window, because painting, the button row and the caption test all read it.
 * Mouse moves without a button pick the edge under the pointer, a press notes the drag offset, and
 * later moves with the button held use these to resize or move. Whether the desktop composites is
 * looked up again on show and resize, and decides both the mask and where the edges lie.
 */
#include "client/framework/BaseWnd.h"

#include "client/framework/Menu.h"
#include "client/framework/MsgBox.h"
#include "client/framework/MyEventFliter.h"
#include "client/framework/Skin.h"
#include "client/framework/UiLoader.h"
#include "client/framework/WidgetHelpers.h"
#include "client/framework/WindowCompositing.h"
#include "client/framework/WndEdges.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStyleOption>
#include <QVBoxLayout>

BaseWnd::BaseWnd(QWidget* parent) : QDialog(parent)
{
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_QuitOnClose, false);
    // Without tracking, moves arrive only while a button is held, and mouseMoveEvent could not
    // pick an edge or change the cursor beforehand.
    setMouseTracking(true);
}

BaseWnd::~BaseWnd() = default;

void BaseWnd::loadDescription(const QString& path, bool connectSlots)
{
    m_description = Skin::instance(true)->defaultDescription();
    m_description.parse(path);
    setWindowTitle(m_description.title());
    if (QWidget* form = loadUiWidget(m_description.layoutForm())) {
        auto* layout = new QVBoxLayout;
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        new MyEventFliter(form);
        layout->addWidget(form);
        setLayout(layout);
        m_form = form;
    }
    setUpSysButtons();
    adjustSize();
    // Comes last because slots are matched to children by object name, and the form must already
    // be inside this window.
    if (connectSlots)
        QMetaObject::connectSlotsByName(this);
}

// Buttons in form order: minimise, maximise, restore, close.
void BaseWnd::setUpSysButtons()
{
    if (QWidget* buttons = loadUiWidget(m_description.sysButtonForm())) {
        buttons->setParent(this);
        new MyEventFliter(buttons);
        m_sysButtons = buttons;
        // Buttons are wired here by position but looked up by name in changeEvent, so a form must
        // keep both the order and the names sysmax and sysrestore.
        const QList<QPushButton*> list = buttons->findChildren<QPushButton*>();
        if (list.size() > 0)
            connect(list[0], &QPushButton::clicked, this, &QWidget::showMinimized);
        if (list.size() > 1)
            connect(list[1], &QPushButton::clicked, this, &QWidget::showMaximized);
        if (list.size() > 2) {
            connect(list[2], &QPushButton::clicked, this, &QWidget::showNormal);
            // Restore stays hidden until changeEvent sees the window maximised and swaps it with
            // maximise.
            list[2]->hide();
        }
        if (list.size() > 3)
            connect(list[3], &QPushButton::clicked, this, &QWidget::close);
        const Qt::WindowFlags hints = m_description.windowButtons();
        if (hints & Qt::WindowSystemMenuHint) {
            setWindowFlags(windowFlags() | Qt::WindowMinimizeButtonHint);
            setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
            if (list.size() > 0)
                list[0]->setVisible(hints & Qt::WindowMinimizeButtonHint);
            if (list.size() > 1)
                list[1]->setVisible(hints & Qt::WindowMaximizeButtonHint);
        } else {
            buttons->hide();
        }
    }
    setContentsMargins(m_description.layoutMargins());
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowIcon(QIcon(QStringLiteral(":/images/ICON.png")));
}

int BaseWnd::exec()
{
    setWindowModality(Qt::WindowModal);
    // QDialog::exec deletes a window that has this attribute before it returns; clearing it first
    // leaves the object to the caller.
    setAttribute(Qt::WA_DeleteOnClose, false);
    return QDialog::exec();
}

int BaseWnd::msgBox(const QString& title, const QString& text, bool withCancel)
{
    return showMsgBox(this, title, text, withCancel);
}

void BaseWnd::bringToFront()
{
    // A pop-up without the drop shadow; the hint concerns this window only.
    // Without a compositing manager the server itself draws translucent
    // windows, and does not draw one pop-up over another translucent window:
    // the pop-up is opaque then, as the menus are.
    setAttribute(Qt::WA_TranslucentBackground, windowCompositing());
    // Changing the flags hides a visible window, so it has to be shown again afterwards.
    setWindowFlags(windowFlags() | Qt::Popup | Qt::NoDropShadowWindowHint);
    showNormal();
    raise();
    activateWindow();
}

void BaseWnd::setResizable(bool on)
{
    m_resizable = on;
    // grabEdges does nothing once resizing is off, so an edge left here would stay and turn the
    // next drag into a resize.
    if (!on)
        m_edges = WndEdges::None;
}

void BaseWnd::showWindow(bool activate)
{
    if (!isVisible())
        showNormal();
    if (!activate) {
        // Clears the minimised and maximised states without asking for activation.
        setWindowState(Qt::WindowNoState);
        return;
    }
    // Only the minimised bit is dropped, so a maximised window comes back maximised.
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    raise();
    // Qt::Tool includes the Qt::Window bit, so a plain non-zero test would match ordinary windows
    // too; all its bits must be compared.
    if ((windowFlags() & Qt::Tool) != Qt::Tool)
        activateWindow();
}

void BaseWnd::setVisible(bool visible)
{
    // QDialog makes the first button that may be a default the default when
    // it shows a window without one; those are kept out of that choice.
    QList<QPointer<QPushButton>> held;
    if (visible) {
        for (QPushButton* button : findChildren<QPushButton*>()) {
            // A button made the default on purpose is left alone, and QDialog then has no need to
            // choose another.
            if (button->autoDefault() && !button->isDefault()) {
                button->setAutoDefault(false);
                held << button;
            }
        }
    }
    QDialog::setVisible(visible);
    // The property returns once QDialog has made its choice, so a focused button can still take
    // Enter. The guarded pointers cover a button deleted while the window was being shown.
    for (const QPointer<QPushButton>& button : qAsConst(held)) {
        if (button)
            button->setAutoDefault(true);
    }
}

// QWidget::show is not virtual: a call through a QWidget pointer bypasses this one and neither
// raises nor activates the window.
void BaseWnd::show()
{
    showWindow(true);
}

void BaseWnd::accept()
{
    if (windowModality() != Qt::NonModal)
        QDialog::accept();
}

// QDialog calls this on Escape, so Escape does not dismiss a window that is not modal.
void BaseWnd::reject()
{
    if (windowModality() != Qt::NonModal)
        QDialog::reject();
}

bool BaseWnd::eventFilter(QObject* object, QEvent* event)
{
    if (event->type() == QEvent::ContextMenu) {
        if (auto* edit = qobject_cast<QLineEdit*>(object)) {
            execEditMenu(edit);
            // Consuming the event keeps the edit's built-in context menu from opening as well.
            return true;
        }
    }
    return QDialog::eventFilter(object, event);
}

void BaseWnd::execEditMenu(QLineEdit* edit)
{
    // Freed after each use, or with the edit if that goes first.
    QPointer<Menu> menu = new Menu(edit);
    const bool readOnly = edit->isReadOnly();
    // Text shown in a password echo mode can be neither cut nor copied.
    const bool copyable = edit->hasSelectedText() && edit->echoMode() == QLineEdit::Normal;
    if (!readOnly)
        menu->addAction(tr("Cu&t"), edit, &QLineEdit::cut)->setEnabled(copyable);
    menu->addAction(tr("&Copy"), edit, &QLineEdit::copy)->setEnabled(copyable);
    if (!readOnly) {
        QAction* paste = menu->addAction(tr("&Paste"), edit, &QLineEdit::paste);
        paste->setEnabled(!QApplication::clipboard()->text().isEmpty());
    }
    menu->addAction(tr("Select All"), edit, &QLineEdit::selectAll)->setEnabled(!edit->text().isEmpty());
    menu->exec(QCursor::pos());
    if (menu)
        menu->deleteLater();
}

void BaseWnd::mousePressEvent(QMouseEvent* event)
{
    event->ignore();
    // The offset keeps the grabbed point under the pointer. A press at (510, 320) on a window at
    // (500, 300) stores (10, 20); moving to (600, 400) then puts the window at (590, 380).
    if (event->button() == Qt::LeftButton && !isMaximized())
        m_dragOffset = event->globalPos() - frameGeometry().topLeft();
    QWidget::mousePressEvent(event);
}

void BaseWnd::mouseMoveEvent(QMouseEvent* event)
{
    // The edge is picked only while the left button is up, so it stays fixed for the whole drag
    // even if the pointer strays from it.
    if (!(event->buttons() & Qt::LeftButton)) {
        grabEdges();
        return;
    }
    if (isMaximized()) {
        showNormal();
        QWidget::mouseMoveEvent(event);
    } else if (m_edges == WndEdges::None) {
        move(event->globalPos() - m_dragOffset);
    } else {
        resizeBy(event->globalPos());
    }
}

void BaseWnd::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_resizable || isMaximized()) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    event->ignore();
    // After a resize the pointer may no longer be on the edge, so edge and cursor are worked out
    // again.
    if (m_edges != WndEdges::None)
        grabEdges();
}

void BaseWnd::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (!(m_description.windowButtons() & Qt::WindowMaximizeButtonHint))
        return;
    // Only the caption strip counts. With a caption height of 30 and a top margin of 5, y = 34
    // toggles the window and y = 35 does not.
    if (event->pos().y() >= m_description.captionHeight() + m_description.layoutMargins().top())
        return;
    if (isMaximized())
        showNormal();
    else
        showMaximized();
}

void BaseWnd::leaveEvent(QEvent* event)
{
    // Puts back the arrow in case a resize cursor was set at the edge.
    if (m_resizable)
        setCursor(Qt::ArrowCursor);
    else
        QWidget::leaveEvent(event);
}

QMargins BaseWnd::hiddenBand() const
{
    return m_shadowHidden ? m_description.shadow() : QMargins();
}

void BaseWnd::grabEdges()
{
    if (!m_resizable)
        return;
    const QRect frame = frameGeometry().marginsRemoved(hiddenBand());
    m_edges = WndEdges::hitTest(frame, QCursor::pos(), m_resizeBorder);
    setCursor(WndEdges::cursorFor(m_edges));
}

void BaseWnd::resizeBy(const QPoint& mouse)
{
    // The size limits apply to the whole window, while the resizing works on the frame without the
    // hidden band. With a minimum width of 200 and 10 pixels of band on each side, the frame may
    // shrink to 180, and adding the band back gives 200.
    const QMargins band = hiddenBand();
    const QSize bandSize(band.left() + band.right(), band.top() + band.bottom());
    const QRect frame = WndEdges::resized(frameGeometry().marginsRemoved(band), m_edges, mouse,
                                          minimumSize() - bandSize, maximumSize() - bandSize);
    setGeometry(frame.marginsAdded(band));
}

void BaseWnd::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QMargins& shadow = m_description.shadow();
    const QRect painted = rect().marginsRemoved(shadow);
    // An opaque window keeps its shadow band (see updateShadowMask): plain.
    if (!testAttribute(Qt::WA_TranslucentBackground))
        painter.fillRect(rect(), palette().color(QPalette::Window));
    m_description.paint(&painter, painted);
    QStyleOption option;
    option.initFrom(this);
    // Drawn after the description's background, so whatever the style paints for a plain widget
    // lies over it.
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);

    QPoint text(shadow.left(), shadow.top());
    const QPixmap& icon = WndDescription::windowIcon();
    if (!icon.isNull()) {
        // The text point is a baseline. With a shadow of 5 at left and top, the icon goes to (13,
        // 10) and the title starts at (37, 25).
        text += QPoint(8, 20);
        painter.drawPixmap(painted.left() + 8, painted.top() + 5, icon);
        text.rx() += 24;
    }
    if (m_description.titleShown()) {
        painter.setPen(Qt::white);
        painter.setFont(makeFont(tr("微软雅黑"), 10));
        painter.drawText(text, windowTitle());
    }
}

void BaseWnd::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    if (m_sysButtons) {
        const QMargins& shadow = m_description.shadow();
        // Keeps the buttons in the top right corner of the painted part: width 400, buttons 90 and
        // a right shadow of 5 give x = 305.
        m_sysButtons->move(width() - m_sysButtons->width() - shadow.right(), shadow.top());
    }
    updateShadowMask();
}

void BaseWnd::closeEvent(QCloseEvent* event)
{
    // QDialog's own handler closes through reject(), which does nothing here unless the window is
    // modal, and then ignores the event; accepting it directly lets other windows close.
    event->accept();
}

void BaseWnd::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Compositing may have changed while the window was hidden, and showing it again need not
    // bring a resize.
    updateShadowMask();
}

// Without compositing the translucent band would show black: the window is
// cut to its painted part, square and without shadow. An opaque window is not
// cut: the server shows the cut band of an opaque pop-up unpainted.
void BaseWnd::updateShadowMask()
{
    m_shadowHidden = !windowCompositing();
    if (m_shadowHidden && testAttribute(Qt::WA_TranslucentBackground))
        setMask(rect().marginsRemoved(m_description.shadow()));
    else if (!mask().isEmpty())
        clearMask();
}

void BaseWnd::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange || !isVisible() || !m_sysButtons)
        return;
    if (!(m_description.windowButtons() & Qt::WindowMaximizeButtonHint))
        return;
    auto* maximise = m_sysButtons->findChild<QPushButton*>(QStringLiteral("sysmax"));
    auto* restore = m_sysButtons->findChild<QPushButton*>(QStringLiteral("sysrestore"));
    // Both buttons change with updates off, so no state with two or none of them is painted in
    // between.
    setUpdatesEnabled(false);
    if (maximise)
        maximise->setVisible(!isMaximized());
    if (restore)
        restore->setVisible(isMaximized());
    setUpdatesEnabled(true);
}
