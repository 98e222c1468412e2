#include "client/media/SoundPlayer.h"

#include <QAudioDeviceInfo>
#include <QSound>

namespace media {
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

ISoundPlayer& soundPlayer()
{
    static MultimediaPlayer multimedia;
    return g_player ? *g_player : multimedia;
}

void setSoundPlayer(ISoundPlayer* player)
{
    g_player = player;
}

} // namespace media
