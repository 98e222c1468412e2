#pragma once

#include <QByteArray>
#include <QObject>

#include <atomic>
#include <memory>
#include <string>

class QAudioOutput;
class QBuffer;

namespace SAUDIO {
class CSAudioListener;
}

// Plays decoded voice clips (8000 Hz, 16-bit mono PCM) one at a time through
// Qt Multimedia on the thread it lives in, and tells the listener when a
// clip starts (state 1) and when it ends or is stopped (state 3). Used by
// the voice library only; its operations are called queued.
class ClipPlayer : public QObject {
    Q_OBJECT
public:
    explicit ClipPlayer(std::atomic<SAUDIO::CSAudioListener*>& listener);
    ~ClipPlayer() override;

public slots:
    // The playing clip stops first. Without an output device nothing plays.
    void playClip(const QString& key, const QByteArray& pcm);
    void stopClip(const QString& key);
    // Stops what plays, silently; before the thread ends.
    void shutdown();

private:
    void finish(bool report);
    void report(int state, double percent);
    void onStateChanged();

    std::atomic<SAUDIO::CSAudioListener*>& m_listener;
    std::unique_ptr<QAudioOutput> m_output;
    std::unique_ptr<QBuffer> m_buffer;
    QByteArray m_pcm;
    std::string m_key;
};
