#pragma once

#include <QString>
#include <QtGlobal>

#include <string>

class LwWorkListModel;
class Menu;
class QListView;
class QModelIndex;
class QPoint;

// The row menu of the knowledge and daily-log lists and the user actions all
// three lists share.

// The work a row menu was opened on, by its ids: its commands act on it
// whatever row is current when they run.
struct LwMenuTarget {
    qint64 workId = 0;
    std::string localId; // of a work still in the outbox
};

LwMenuTarget menuTargetOf(const QModelIndex& index);
// The target's row in the list now; -1 once it left the list (or for none).
int rowOfTarget(const LwWorkListModel* model, const LwMenuTarget& target);

// A menu of the view named name with "置顶" and "删除".
Menu* buildPinDeleteMenu(QListView* view, const QString& name);
// Runs that menu on the row at pos (nothing off the rows) with target set to
// that row's work while it runs: "删除" only on the user's own works; "置顶"
// or "取消置顶" by the row's pin value.
void execPinDeleteMenu(QListView* view, Menu* menu, const QPoint& pos, int topRole, LwMenuTarget& target);
// Pins the target's work, or unpins a pinned one, with the core's new pin
// value; nothing once it left the list.
void pinWork(LwWorkListModel* model, const LwMenuTarget& target, int topRole);
// After the user confirmed: removes the target's work from the list and has
// the core delete it (from the server when sent, from the outbox when not);
// nothing once it left the list, before or during the question.
void deleteWork(QListView* view, LwWorkListModel* model, const LwMenuTarget& target);
