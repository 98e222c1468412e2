/*
 * Plays one PCM clip at a time by letting a QAudioOutput pull from a QBuffer over the player's own
 * copy of the data. A new clip, a stop request, the end of the data and a lost device all lead to
 * finish(), which tears down the output and, where wanted, reports the end. An existing m_output
 * is what marks a clip as playing.
 */
#include "client/media/ClipPlayer.h"

#include "client/framework/AmrClip.h"
#include "core/base/LogWriter.h"

#include <QAudioDeviceInfo>
#include <QAudioOutput>
#include <QBuffer>

namespace {

QAudioFormat clipFormat()
{
    QAudioFormat format;
    format.setSampleRate(AmrClip::kSampleRate);
    format.setChannelCount(1);
    format.setSampleSize(16);
    format.setSampleType(QAudioFormat::SignedInt);
    format.setByteOrder(QAudioFormat::LittleEndian);
    format.setCodec(QStringLiteral("audio/pcm"));
    return format;
}

} // namespace

ClipPlayer::ClipPlayer(ClipReport report) : m_report(std::move(report)) {}

ClipPlayer::~ClipPlayer() = default;

void ClipPlayer::playClip(const QString& key, const QByteArray& pcm)
{
    // Ends the previous clip while m_key still names it, so its end is reported before the new
    // clip's start.
    finish(true);
    const QAudioDeviceInfo device = QAudioDeviceInfo::defaultOutputDevice();
    if (device.isNull() || !device.isFormatSupported(clipFormat())) {
        LogWriter::WriteWarning("Voice clip " + key.toStdString() + " not played: no audio output device");
        return;
    }
    m_key = key.toStdString();
    m_pcm = pcm;
    // The buffer reads m_pcm in place, so the bytes must stay unchanged until the buffer is gone.
    m_buffer = std::make_unique<QBuffer>(&m_pcm);
    m_buffer->open(QIODevice::ReadOnly);
    m_output = std::make_unique<QAudioOutput>(device, clipFormat());
    connect(m_output.get(), &QAudioOutput::stateChanged, this, &ClipPlayer::onStateChanged);
    m_output->start(m_buffer.get());
    if (m_output->error() != QAudio::NoError) {
        LogWriter::WriteWarning("Voice clip " + m_key + " not played: the audio output refused it");
        finish(false);
        return;
    }
    report(1, 0);
}

void ClipPlayer::stopClip(const QString& key)
{
    if (m_output && key.toStdString() == m_key)
        finish(true);
}

void ClipPlayer::shutdown()
{
    finish(false);
}

void ClipPlayer::onStateChanged()
{
    // Idle: the buffer ran out; Stopped with an error: the device went away.
    if (m_output && (m_output->state() == QAudio::IdleState ||
                     (m_output->state() == QAudio::StoppedState && m_output->error() != QAudio::NoError)))
        finish(true);
}

void ClipPlayer::finish(bool reportEnd)
{
    if (!m_output)
        return;
    // Measured by what the output has read, before the buffer goes: position 4000 of 16000 bytes
    // gives 25.
    const double played = m_pcm.isEmpty() ? 100.0 : 100.0 * m_buffer->pos() / m_pcm.size();
    // stop() changes the state, so without disconnecting first it could call back into finish().
    m_output->disconnect(this);
    m_output->stop();
    m_output.reset();
    m_buffer.reset();
    m_pcm.clear();
    if (reportEnd)
        report(3, played);
    m_key.clear();
}

void ClipPlayer::report(int state, double percent)
{
    if (m_report)
        m_report(m_key, state, percent);
}
