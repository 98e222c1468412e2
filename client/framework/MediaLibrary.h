#pragma once

#include "client/media/IMediaLibrary.h"
#include "client/media/ISoundPlayer.h"

#include <memory>
#include <string>

// Qt Multimedia and what plays through it, the new-message sound (Sound) and
// the voice clips' player, live in the media library beside the program
// (libOrvanMedia.so), loaded at their first use: starting the program pays
// neither for Qt Multimedia nor for the sound server's client and codecs.
// Without the library nothing plays, and the log says why once. GUI thread.

// Sound::instance()->play(kind) in the media library: kind 0 plays the
// new-message sound, other kinds nothing.
void playSound(int kind);
// Sound::destroyInstance() when the library is loaded; nothing otherwise.
void destroySound();
// Where Sound plays through (not owned); null puts Qt Multimedia's back.
void setSoundPlayer(ISoundPlayer* player);
// A voice-clip player reporting through report; null without the library.
std::unique_ptr<IClipPlayer> makeClipPlayer(ClipReport report);
// Why the library could not be loaded (loading it first when it was not
// tried); empty when it is loaded.
std::string mediaLibraryError();

// For tests, before the first use: the file name the library is loaded under
// (libOrvanMedia.so, found through the program's run path).
void setMediaLibraryFile(const std::string& file);
