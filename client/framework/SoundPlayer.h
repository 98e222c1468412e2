#pragma once

class QString;

// What plays a sound file. The program's player goes through Qt Multimedia
// and stays silent where there is no audio output; tests put a recorder in.
class ISoundPlayer {
public:
    virtual ~ISoundPlayer();
    // Starts playing the file once and returns at once.
    virtual void play(const QString& file) = 0;
};

// The player in use: the one set last, else Qt Multimedia's.
ISoundPlayer& soundPlayer();
// Not owned; null puts Qt Multimedia's back.
void setSoundPlayer(ISoundPlayer* player);
