#pragma once

#include <string>

// The voice library: AMR-NB voice clips, encoded and decoded with Debian's
// opencore-amrnb. One object per process, handed out by createCAmr to every
// caller, who never frees it. The session prepares it at each sign-in.
class CAmr {
public:
    virtual ~CAmr();

    // Makes the encoder and decoder; true when both are ready. Later calls
    // keep them.
    virtual bool init() = 0;
    // The folder where recordings are written (UTF-8), created when missing.
    virtual void setAudioFolder(const char* folder) = 0;

    virtual bool ready() const = 0;
    virtual std::string audioFolder() const = 0;
};

// The process's voice library object.
CAmr* createCAmr();
