#pragma once

class QString;

// What plays a sound file: Qt Multimedia in the media library, a recorder in
// tests.
class ISoundPlayer {
public:
    virtual ~ISoundPlayer() = default;
    // Starts playing the file once and returns at once.
    virtual void play(const QString& file) = 0;
};
