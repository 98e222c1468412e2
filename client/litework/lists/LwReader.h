#pragma once

#include <QtGlobal>

#include <functional>

// The kinds of work.
constexpr int kKnowWorkKind = 0;
constexpr int kTaskWorkKind = 1;
constexpr int kDailyWorkKind = 2;

// What the lists ask of the reader window, which lives in the component
// above them (it holds the reply panels, which use the editors, which list
// into these models). The reader's component fills the entries in where it
// is linked in, as the program links it; an empty entry does nothing.
// GUI thread.
struct LwReader {
    // Shows the work of that kind (0 knowledge, 1 task, 2 daily log) in the
    // reader window, made when there is none, and brings the window up.
    std::function<void(int kind, qint64 workId)> openWork;
    // True while the reader window is on screen.
    std::function<bool()> isVisible;
};

LwReader& lwReader();

// The entries, or nothing (false) while the reader is not linked in.
void openInReader(int kind, qint64 workId);
bool readerVisible();
