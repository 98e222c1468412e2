#pragma once

#include <QString>

namespace Orvan {
struct RoomMsg;
}

// The title of the bulletin message decoded last, one per process: the
// session list shows it as a bulletin room's summary and the conversation
// window in its new-message tip. GUI thread.

// Decodes the message's bulletin text and keeps its title (empty when the
// text holds none).
void cacheBulletinTitle(const Orvan::RoomMsg& msg);
// A copy of the kept title; empty before any bulletin.
QString cachedBulletinTitle();
