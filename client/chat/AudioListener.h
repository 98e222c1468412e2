#pragma once

#include "client/framework/CAmr.h"

#include <QObject>

#include <mutex>
#include <string>

// Turns the voice library's playback reports, which arrive on the library's
// thread, into the play signal, which voice blocks receive queued on the GUI
// thread; it also keeps the key of the clip that started last. One per
// process, made on the first play or stop click.
class AudioListener : public QObject, public SAUDIO::CSAudioListener {
    Q_OBJECT
public:
    // With create, made when missing and set as the voice library's
    // listener; without, null when there is none.
    static AudioListener* instance(bool create);
    ~AudioListener() override;

    // The key (message id) of the clip that started last; empty at first.
    std::string currentKey() const;
    // On the library's thread: a start (state 1) becomes the current key;
    // every report is passed on as play.
    void onAudioEvent(const SAUDIO::CSAudioEvent& event) override;

signals:
    void play(const std::string& msgId, int state, double percent);

private:
    AudioListener();

    mutable std::mutex m_mutex;
    std::string m_currentKey;
};
