#pragma once

#include <functional>
#include <memory>
#include <string>

class ISoundPlayer;
class QByteArray;
class QObject;
class QString;

// A voice-clip player: 8000 Hz 16-bit mono PCM clips, one at a time. It lives
// and plays on the thread of object(), where its calls are made.
class IClipPlayer {
public:
    virtual ~IClipPlayer() = default;
    virtual QObject* object() = 0;
    // The playing clip stops first. Without an output device nothing plays.
    virtual void playClip(const QString& key, const QByteArray& pcm) = 0;
    // Stops the clip with that key; another key is ignored.
    virtual void stopClip(const QString& key) = 0;
    // Stops what plays, silently; before the thread ends.
    virtual void shutdown() = 0;
};

// A clip player's reports, on its thread: the clip's key, the state (1
// started, 3 ended or stopped) and the percentage played.
using ClipReport = std::function<void(const std::string& key, int state, double percent)>;

// What the media library (libOrvanMedia.so, the only part of the program that
// links Qt Multimedia) makes for the program. GUI thread.
class IMediaLibrary {
public:
    virtual ~IMediaLibrary() = default;

    // Sound::instance()->play(kind).
    virtual void playSound(int kind) = 0;
    // Sound::destroyInstance().
    virtual void destroySound() = 0;
    // Where Sound plays through, not owned; null: Qt Multimedia.
    virtual void setSoundPlayer(ISoundPlayer* player) = 0;
    // A new clip player, on the calling thread until moved.
    virtual std::unique_ptr<IClipPlayer> clipPlayer(ClipReport report) = 0;
};

// The library's one exported function: its IMediaLibrary, or nullptr when
// the caller was built against another version of these interfaces.
constexpr int kMediaLibraryVersion = 1;
constexpr const char* kMediaLibraryEntry = "orvanMediaLibrary";
using MediaLibraryEntry = IMediaLibrary* (*)(int version);
