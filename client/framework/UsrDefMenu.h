#pragma once

#include <QListWidget>

// A pop-up menu made of a list: 28-pixel entries, at least 110 wide, a line
// under the entries that end a group, disabled entries in grey. It closes on
// a click, when the mouse leaves it (unless a receiver of mouseLeave keeps it
// open) and on Escape, which the window under it then does not see. The chat
// view's context menus.
class UsrDefMenu : public QListWidget {
    Q_OBJECT
public:
    enum Role { TextRole = Qt::UserRole, SeparatorRole = Qt::UserRole + 2, EnabledRole = Qt::UserRole + 3 };

    UsrDefMenu();

    // Appends an enabled entry (an empty text adds nothing) and fits the
    // menu's size to its entries.
    void addAction(const QString& text);
    // A line under the last entry, if there is one.
    void addSeparator();
    void setItemEnabled(bool enabled, int row);
    // Shows the menu at pos unless it is shown already.
    void popupAt(const QPoint& pos);
    void hideMenu();

signals:
    // The row of the enabled entry clicked.
    void actionClicked(int index);
    // Receivers set hide to false to keep the menu open.
    void mouseLeave(bool& hide);

protected:
    void leaveEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private slots:
    void slotItemClicked(QListWidgetItem* item);

private:
    class EscapeCloser;
    // Filters the program's keys while the menu shows: the menu takes no
    // focus, so Escape goes to the window that has it.
    EscapeCloser* m_escapeCloser = nullptr;
};
