#pragma once

#include <string>

namespace SAUDIO {

// One playback report of the voice library: the clip's key (its message
// id), the state (1 started, 3 ended or stopped) and the percentage played.
struct CSAudioEvent {
    std::string key;
    int state = 0;
    double percent = 0;
};

// Receives the library's playback reports, on a thread of the library.
class CSAudioListener {
public:
    virtual ~CSAudioListener();
    virtual void onAudioEvent(const CSAudioEvent& event);
};

} // namespace SAUDIO

// The voice library: AMR-NB voice clips, encoded and decoded with Debian's
// opencore-amrnb and played through Qt Multimedia (in the media library, loaded
// at the first clip: client/framework/MediaLibrary). One object per process,
// handed out by createCAmr to every caller, who never frees it. The session
// prepares it at each sign-in. A clip is the file "<message id>.amr" in the
// audio folder; at most one plays, and its listener hears when it starts and
// ends.
class CAmr {
public:
    virtual ~CAmr();

    // Makes the encoder and decoder; true when both are ready. Later calls
    // keep them.
    virtual bool init() = 0;
    // The folder where clips are kept (UTF-8), created when missing.
    virtual void setAudioFolder(const char* folder) = 0;
    // Where every later clip reports; set once, never owned.
    virtual void setListener(SAUDIO::CSAudioListener* listener) = 0;
    // Starts the clip of the voice message (the one playing stops first).
    // A clip that cannot be read or played reports nothing and leaves a
    // warning in the log.
    virtual void play(const char* roomId, const char* msgId) = 0;
    // Stops the clip with that key; another key is ignored.
    virtual void stop(const char* key) = 0;

    virtual bool ready() const = 0;
    virtual std::string audioFolder() const = 0;
};

// The process's voice library object.
CAmr* createCAmr();
// Tests put a library of their own here; null gives back the real one.
void setCAmr(CAmr* library);
