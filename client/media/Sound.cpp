/*
 * Hands the new-message file to the current sound player; the shared Sound is only the way in and
 * loads no file itself.
 */
#include "client/media/Sound.h"

#include "client/media/SoundPlayer.h"

#include <QCoreApplication>

#include <memory>

namespace {

Sound* g_sound = nullptr;

} // namespace

Sound::Sound(const QString& file, QObject* parent) : QSound(file, parent)
{
    setLoops(0);
}

Sound::~Sound()
{
    // Deleting a Sound with its own file leaves the shared one in place.
    if (g_sound == this)
        g_sound = nullptr;
}

Sound* Sound::instance()
{
    if (!g_sound)
        g_sound = new Sound(QString(), nullptr);
    return g_sound;
}

void Sound::destroyInstance()
{
    // Its destructor forgets it.
    const std::unique_ptr<Sound> shared(g_sound);
}

void Sound::play(int kind)
{
    if (kind != 0)
        return;
    media::soundPlayer().play(QCoreApplication::applicationDirPath() + QStringLiteral("/Misc/Sound/msg.wav"));
}
