/*
 * Turns a list widget into a frameless pop-up menu whose entries carry their text, enabled flag
 * and separator flag as item data for the delegate to paint. Adding an entry resizes the menu, so
 * it has its final size before popupAt shows it. Showing and hiding install and remove an
 * application-wide key filter, and a click, a mouse leave or Escape all close through hideMenu.
 */
#include "client/framework/UsrDefMenu.h"

#include "client/framework/UsrDefMenuDelegate.h"
#include "client/framework/UsrDefMenuMetrics_p.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>

#include <algorithm>

namespace {

const int kEntryHeight = 28;
const int kMinimumWidth = 110;
// The frame round the entries, both sides together.
const int kFrame = 4;

} // namespace

// Child of the menu, so it is deleted with it; showEvent and hideEvent decide when it sees the
// program's events.
class UsrDefMenu::EscapeCloser : public QObject {
public:
    explicit EscapeCloser(UsrDefMenu* menu) : QObject(menu), m_menu(menu) {}

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
            m_menu->isVisible()) {
            m_menu->hideMenu();
            // Returning true ends the delivery, so the key closes the menu and nothing else.
            return true;
        }
        return QObject::eventFilter(object, event);
    }

private:
    UsrDefMenu* m_menu;
};

UsrDefMenu::UsrDefMenu() : QListWidget(nullptr), m_escapeCloser(new EscapeCloser(this))
{
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setMouseTracking(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setItemDelegate(new UsrDefMenuDelegate(this));
    connect(this, &QListWidget::itemClicked, this, &UsrDefMenu::slotItemClicked);
}

void UsrDefMenu::addAction(const QString& text)
{
    if (text.isEmpty())
        return;
    auto* item = new QListWidgetItem(this);
    item->setSizeHint(QSize(0, kEntryHeight));
    item->setData(TextRole, text);
    item->setData(EnabledRole, true);

    // Wide enough for the widest text with its indent on both sides, so no
    // entry is cut off.
    const QFontMetrics metrics(font());
    int widest = 0;
    for (int row = 0; row < count(); ++row)
        widest = std::max(widest, metrics.horizontalAdvance(this->item(row)->data(TextRole).toString()));
    // A widest text of 100 gives 100 + 50 + 4 = 154 pixels, one of 40 gives 94 and is raised to
    // 110; three entries are 3 * 28 + 4 = 88 high.
    setFixedSize(std::max(kMinimumWidth, widest + 2 * kTextIndent + kFrame), kEntryHeight * count() + kFrame);
}

void UsrDefMenu::addSeparator()
{
    // The separator is a flag on the entry above, not a row of its own, so row numbers count
    // actions only.
    if (count() > 0)
        item(count() - 1)->setData(SeparatorRole, true);
}

void UsrDefMenu::setItemEnabled(bool enabled, int row)
{
    // A row outside the list yields null and is ignored.
    if (QListWidgetItem* entry = item(row))
        entry->setData(EnabledRole, enabled);
}

void UsrDefMenu::popupAt(const QPoint& pos)
{
    if (isVisible())
        return;
    move(pos);
    show();
}

void UsrDefMenu::hideMenu()
{
    hide();
}

void UsrDefMenu::showEvent(QShowEvent* event)
{
    qApp->installEventFilter(m_escapeCloser);
    QListWidget::showEvent(event);
}

void UsrDefMenu::hideEvent(QHideEvent* event)
{
    qApp->removeEventFilter(m_escapeCloser);
    QListWidget::hideEvent(event);
}

void UsrDefMenu::leaveEvent(QEvent*)
{
    bool hide = true;
    // The answer is read straight after the emit, so a receiver must be connected directly to
    // change it in time.
    emit mouseLeave(hide);
    if (hide)
        hideMenu();
}

void UsrDefMenu::slotItemClicked(QListWidgetItem* item)
{
    // Hidden before the signal, so whatever the receiver opens does not compete with a menu that
    // stays on top. A disabled entry closes the menu too, but reports nothing.
    hideMenu();
    if (item && item->data(EnabledRole).toBool())
        emit actionClicked(row(item));
}
