#include "client/framework/SoundPlayer.h"

#include <QAudioDeviceInfo>
#include <QSound>

namespace {

class MultimediaPlayer : public ISoundPlayer {
public:
    void play(const QString& file) override
    {
        // Without an output device Qt Multimedia only fails to decode and warns.
        if (QAudioDeviceInfo::availableDevices(QAudio::AudioOutput).isEmpty())
            return;
        QSound::play(file);
    }
};

ISoundPlayer* g_player = nullptr;

} // namespace

ISoundPlayer::~ISoundPlayer() = default;

ISoundPlayer& soundPlayer()
{
    static MultimediaPlayer multimedia;
    return g_player ? *g_player : multimedia;
}

void setSoundPlayer(ISoundPlayer* player)
{
    g_player = player;
}
