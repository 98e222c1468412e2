#pragma once

#include <QtGlobal>

class QListView;

// The wheel gesture that pages back through older works: quick downward
// turns add up, a pause of 100 ms or more starts over, a sum above 480 is
// dropped, and a sum of -240 or less fires (then starts over). Each list
// class keeps one for the whole class.
class LwWheelGesture {
public:
    // Counts one wheel step at nowMs (a monotonic clock); true when it fires.
    bool step(int delta, qint64 nowMs);
    int sum() const { return m_sum; }

private:
    int m_sum = 0;
    qint64 m_lastMs = 0;
};

// Scrolls to the next row from cursor whose read flag (readRole) is false
// and moves cursor past it; without one cursor becomes the row count, so the
// next search starts at the top again. True when a row was found.
bool scrollToNextUnread(QListView* view, int readRole, int& cursor);
