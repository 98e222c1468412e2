// The media library's entry: the new-message sound and the voice clips'
// player, on Qt Multimedia.
#include "client/media/ClipPlayer.h"
#include "client/media/IMediaLibrary.h"
#include "client/media/Sound.h"
#include "client/media/SoundPlayer.h"

namespace {

class MediaLibraryImpl : public IMediaLibrary {
public:
    void playSound(int kind) override { Sound::instance()->play(kind); }
    void destroySound() override { Sound::destroyInstance(); }
    void setSoundPlayer(ISoundPlayer* player) override { media::setSoundPlayer(player); }
    std::unique_ptr<IClipPlayer> clipPlayer(ClipReport report) override
    {
        return std::make_unique<ClipPlayer>(std::move(report));
    }
};

} // namespace

extern "C" Q_DECL_EXPORT IMediaLibrary* orvanMediaLibrary(int version)
{
    static MediaLibraryImpl library;
    return version == kMediaLibraryVersion ? &library : nullptr;
}
