#pragma once

#include "client/media/IMediaLibrary.h"

#include <QByteArray>
#include <QObject>

#include <memory>
#include <string>

class QAudioOutput;
class QBuffer;

// Plays decoded voice clips (8000 Hz, 16-bit mono PCM) one at a time through
// Qt Multimedia on the thread it lives in, and reports when a clip starts
// (state 1) and when it ends or is stopped (state 3). The program's voice
// library (CAmr) makes it through IMediaLibrary and calls it queued.
class ClipPlayer : public QObject, public IClipPlayer {
    Q_OBJECT
public:
    explicit ClipPlayer(ClipReport report);
    ~ClipPlayer() override;

    QObject* object() override { return this; }
    void playClip(const QString& key, const QByteArray& pcm) override;
    void stopClip(const QString& key) override;
    void shutdown() override;

private:
    void finish(bool report);
    void report(int state, double percent);
    void onStateChanged();

    const ClipReport m_report;
    std::unique_ptr<QAudioOutput> m_output;
    std::unique_ptr<QBuffer> m_buffer;
    QByteArray m_pcm;
    std::string m_key;
};
