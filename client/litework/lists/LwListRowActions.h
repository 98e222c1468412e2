#pragma once

#include <QString>

class LwWorkListModel;
class Menu;
class QListView;
class QPoint;

// The row menu of the knowledge and daily-log lists and the user actions all
// three lists share.

// A menu of the view named name with "置顶" and "删除".
Menu* buildPinDeleteMenu(QListView* view, const QString& name);
// Runs that menu on the row at pos (nothing off the rows): "删除" only on
// the user's own works; "置顶" or "取消置顶" by the row's pin value.
void execPinDeleteMenu(QListView* view, Menu* menu, const QPoint& pos, int topRole);
// Pins the current row's work, or unpins a pinned one, with the core's new
// pin value.
void pinCurrentWork(QListView* view, LwWorkListModel* model, int topRole);
// After the user confirmed: removes the current row's work from the list
// and has the core delete it (from the server when sent, from the outbox
// when not).
void deleteCurrentWork(QListView* view, LwWorkListModel* model);
