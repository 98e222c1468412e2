#pragma once

#include "client/media/ISoundPlayer.h"

namespace media {

// The player Sound plays through: the one set last, else Qt Multimedia's,
// which stays silent where there is no audio output.
ISoundPlayer& soundPlayer();
// Not owned; null puts Qt Multimedia's back.
void setSoundPlayer(ISoundPlayer* player);

} // namespace media
