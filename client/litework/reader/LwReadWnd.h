#pragma once

#include "client/framework/BaseWnd.h"

#include <QtGlobal>

class LwDaliyWidget;
class LwKnowWidget;
class LwTaskWidget;
class QTabWidget;

// "微工作": the one window in which work items opened from the LiteWork lists
// are read and answered, with a tab per kind (knowledge, task, daily log)
// holding that kind's reply panel, made on first use. While an item is shown
// its chat room is held, so that others' replies arrive live; opening
// another item or closing the window leaves it, and closing reports the item
// read to the server and to the user's other devices. Closing destroys the
// window with its panels. GUI thread.
class LwReadWnd : public BaseWnd {
    Q_OBJECT
public:
    // The reader window; with create made (hidden, without parent) when missing.
    static LwReadWnd* instance(bool create);

    explicit LwReadWnd(QWidget* parent);
    ~LwReadWnd() override;

    // Shows the item of that kind (0 knowledge, 1 task, 2 daily log) in its
    // panel's tab, which becomes the last and current one; the caller shows
    // the window. Another kind opens no panel yet becomes the current item.
    void openWork(int kind, qint64 workId);

    // The item opened last (kind 0 and id 0 before the first).
    int currentKind() const { return workType; }
    qint64 currentWorkId() const { return workId; }
    QTabWidget* tabs() const { return tabWidget; }
    // The kind's panel once made, else null.
    QWidget* panel(int kind) const;

public slots:
    void Slot_tabClose(int index);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void setupUi();
    template <class Panel> void showIn(Panel*& panel, const QString& caption, qint64 id);

    QTabWidget* tabWidget = nullptr;
    LwKnowWidget* knowWidget = nullptr;
    LwTaskWidget* taskWidget = nullptr;
    LwDaliyWidget* dailyWidget = nullptr;
    int workType = 0;
    qint64 workId = 0;
    // The work's chat room was asked for and not left yet.
    bool inRoom = false;
};
