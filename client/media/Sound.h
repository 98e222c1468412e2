#pragma once

#include <QSound>

// The new-message sound, "Misc/Sound/msg.wav" in the program folder, played
// through the media library's sound player (media::soundPlayer). One shared
// instance at a time; GUI thread. The program reaches it through
// IMediaLibrary.
class Sound : public QSound {
    Q_OBJECT
public:
    // Plays the file once when played as a QSound.
    Sound(const QString& file, QObject* parent);
    ~Sound() override;

    // The shared instance, made on first use (no file, no parent).
    static Sound* instance();
    // Deletes the shared instance; the next instance() makes a new one.
    static void destroyInstance();

    // Kind 0 plays the new-message sound; other kinds do nothing.
    void play(int kind);
};
