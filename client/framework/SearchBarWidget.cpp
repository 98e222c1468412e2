/*
 * Links a line edit to a SearchResultView. Changes of the text pass through searchText(), which
 * wakes the bar, emits searchChanged() and clears the view's search when the text is empty;
 * eventFilter() watches the edit for focus and for the keys meant for the view. m_idle is the
 * shared state: setActive() ends it on focus or on text, reset() restores it once the edit has
 * lost the focus, and it goes with the icon shown and decides what paintEvent() draws. The view is
 * held by a plain pointer, so it must stay alive while the bar can use it.
 */
#include "client/framework/SearchBarWidget.h"

#include "client/framework/SearchResultView.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyleOption>

searchLineEdit::searchLineEdit(QWidget* parent) : QLineEdit(parent) {}

SearchBarWidget::SearchBarWidget(QWidget* parent, bool mainLook)
    : QAbstractButton(parent), m_icons(new QStackedWidget(this)), m_edit(new searchLineEdit(this)),
      m_mainLook(mainLook)
{
    setFixedHeight(30);
    setCursor(Qt::IBeamCursor);
    m_edit->setAttribute(Qt::WA_MacShowFocusRect, false);

    auto* searchIcon = new QPushButton(m_icons);
    searchIcon->setObjectName(QStringLiteral("btnSrchIcon"));
    searchIcon->setFixedSize(28, 28);
    searchIcon->setFocusPolicy(Qt::NoFocus);
    auto* clearButton = new QPushButton(m_icons);
    clearButton->setObjectName(QStringLiteral("btnClr"));
    clearButton->setFocusPolicy(Qt::NoFocus);
    clearButton->setCursor(Qt::PointingHandCursor);
    m_icons->addWidget(searchIcon);
    m_icons->addWidget(clearButton);
    m_icons->setFixedSize(28, 28);
    m_icons->setCursor(Qt::ArrowCursor);
    // Page 0 is the search icon, page 1 the clear button; setActive() and reset() switch between
    // them.
    m_icons->setCurrentIndex(0);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_edit);
    layout->addWidget(m_icons);

    // A click anywhere on the bar types into the edit.
    setFocusProxy(m_edit);
    m_edit->installEventFilter(this);
    connect(m_edit, &QLineEdit::textChanged, this, &SearchBarWidget::searchText);
    connect(clearButton, &QPushButton::clicked, this, &SearchBarWidget::cancel);
}

SearchBarWidget::~SearchBarWidget() = default;

void SearchBarWidget::setResultView(SearchResultView* view)
{
    m_view = view;
    // A click in the results keeps the typing in the box.
    auto* object = dynamic_cast<QObject*>(view);
    // SearchResultView is no QObject, so the cast looks at the object behind it and gives null for
    // a view that is none; the signal is optional and therefore looked up before connecting by
    // name.
    if (object && object->metaObject()->indexOfSignal("viewFocused()") >= 0)
        connect(object, SIGNAL(viewFocused()), this, SLOT(slotViewFocused()), Qt::UniqueConnection);
}

void SearchBarWidget::selectSearchText()
{
    if (!m_edit->text().isEmpty())
        m_edit->selectAll();
}

QString SearchBarWidget::text() const
{
    return m_edit->text();
}

void SearchBarWidget::setText(const QString& text)
{
    m_edit->setText(text);
}

void SearchBarWidget::clear()
{
    m_edit->clear();
}

void SearchBarWidget::setActive()
{
    m_idle = false;
    m_icons->setCurrentIndex(1);
    update();
}

void SearchBarWidget::cancel()
{
    // Emptied first, so that the receiver of the signal already finds no text.
    reset();
    emit signalCancelSearch();
}

bool SearchBarWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_edit)
        return QAbstractButton::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::FocusIn:
        setActive();
        break;
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // With an empty box Escape is not used up here and goes on to the edit.
        if (key == Qt::Key_Escape && !m_edit->text().isEmpty()) {
            cancel();
            return true;
        }
        const bool navigation =
            key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Return || key == Qt::Key_Enter;
        // A key the view does not use, or one pressed without a keyword, stays the edit's.
        if (navigation && m_view && !m_edit->text().isEmpty() && m_view->navigate(key))
            return true;
        break;
    }
    case QEvent::FocusOut:
        // The focus has already moved, so focusWidget() names the new holder; the search survives
        // when that is the view itself.
        if (QApplication::focusWidget() != dynamic_cast<QWidget*>(m_view))
            reset();
        break;
    default:
        break;
    }
    return QAbstractButton::eventFilter(watched, event);
}

void SearchBarWidget::searchText(const QString& text)
{
    if (m_idle)
        setActive();
    // The owner may change the text while it hears of it; the edit keeps
    // what was typed, with the cursor at its end.
    disconnect(m_edit, &QLineEdit::textChanged, this, &SearchBarWidget::searchText);
    emit searchChanged(text);
    // Undoes what a slot set meanwhile; while disconnected, neither change comes back here as a
    // new search.
    m_edit->setText(text);
    connect(m_edit, &QLineEdit::textChanged, this, &SearchBarWidget::searchText);
    // Without a result view there is no search to clear.
    if (text.isEmpty() && m_view)
        m_view->clearSearch();
}

void SearchBarWidget::reset()
{
    // Cleared before m_idle is set: the change runs through searchText(), which would wake an idle
    // bar again.
    m_edit->clear();
    // With the focus still in the edit, as after Escape, the bar stays active and ready for the
    // next keyword.
    if (m_edit->hasFocus()) {
        m_edit->setFocus();
        return;
    }
    m_idle = true;
    m_icons->setCurrentIndex(0);
    update();
}

void SearchBarWidget::slotViewFocused()
{
    // A view set earlier stays connected; its clicks are ignored.
    if (sender() == dynamic_cast<QObject*>(m_view))
        m_edit->setFocus();
}

void SearchBarWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect r = rect();
    if (!m_mainLook) {
        painter.fillRect(QRect(r.x() + 1, r.y() + 1, r.width() - 2, r.height() - 2), Qt::white);
        if (m_idle) {
            painter.setPen(QColor(QStringLiteral("#999999")));
            painter.drawText(r.adjusted(6, 0, 0, 0), Qt::AlignVCenter, tr("搜索"));
        }
        painter.setPen(QColor(QStringLiteral("#c5ced3")));
        painter.drawRect(QRect(r.x(), r.y() + 1, r.width() - 1, r.height() - 2));
        return;
    }
    if (!m_idle) {
        painter.setPen(QColor(QStringLiteral("#e0e0e0")));
        painter.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
        return;
    }
    QStyleOption option;
    // A widget that paints itself gets its style sheet background only by drawing PE_Widget.
    option.initFrom(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    painter.setPen(QColor(QStringLiteral("#ffffff")));
    painter.drawText(r.adjusted(6, 0, 0, 0), Qt::AlignVCenter, tr("搜索：联系人、手机号、群聊"));
}
