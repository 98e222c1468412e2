#pragma once

#include <QPointer>

#include <functional>

// Work that would hold the GUI thread (a management-server call, an upload)
// runs on the core's task pool; what it returns then runs on the GUI thread,
// unless receiver was destroyed meanwhile (or there is nothing to run). A
// session's end drops work still queued (the pool's queue is cleared at
// logout), and with it its answer.
using GuiAnswer = std::function<void()>;
void runInPool(QObject* receiver, std::function<GuiAnswer()> work);

// Runs answer on the GUI thread, unless receiver was destroyed meanwhile (or
// there is nothing to run). Any thread; receiver is taken on the GUI thread.
void answerOnGuiThread(QPointer<QObject> receiver, GuiAnswer answer);
