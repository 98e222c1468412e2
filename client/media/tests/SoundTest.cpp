/*
 * Checks which kinds of sound reach the player, how long the shared Sound lives, and the format of
 * the sound file itself. The fixture puts a recording player in place of the real one, so its
 * tests make no noise and can compare file names. The last test needs no player and reads the WAV
 * file from the build folder.
 */
#include "client/media/Sound.h"
#include "client/media/SoundPlayer.h"

#include <QCoreApplication>
#include <QFile>
#include <QSignalSpy>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace sound_test {

namespace {

class RecordingPlayer : public ISoundPlayer {
public:
    void play(const QString& file) override { files << file; }
    QStringList files;
};

class SoundTest : public ::testing::Test {
protected:
    void SetUp() override { media::setSoundPlayer(&player); }
    // The global pointer must let go of the recorder before the fixture, which owns it, is
    // destroyed. Deleting the shared Sound lets the next test start without one.
    void TearDown() override
    {
        media::setSoundPlayer(nullptr);
        Sound::destroyInstance();
    }

    RecordingPlayer player;
};

TEST_F(SoundTest, onlyTheNewMessageKindPlaysTheProgramsSoundFile)
{
    Sound::instance()->play(1);
    Sound::instance()->play(-1);
    EXPECT_TRUE(player.files.isEmpty());
    Sound::instance()->play(0);
    // Comparing the whole list also shows that kind 0 played the file only once.
    EXPECT_EQ(QStringList{QCoreApplication::applicationDirPath() + "/Misc/Sound/msg.wav"}, player.files);
}

TEST_F(SoundTest, theSharedInstanceLivesUntilDestroyed)
{
    Sound* first = Sound::instance();
    EXPECT_EQ(first, Sound::instance());
    EXPECT_EQ(nullptr, first->parent());
    EXPECT_TRUE(first->fileName().isEmpty());
    QSignalSpy destroyed(first, &QObject::destroyed);
    Sound::destroyInstance();
    EXPECT_EQ(1, destroyed.count());
    // With no shared instance left, a second call deletes nothing.
    Sound::destroyInstance();
    EXPECT_NE(nullptr, Sound::instance());
}

TEST_F(SoundTest, aSoundOfItsOwnPlaysOnce)
{
    QObject owner;
    auto* sound = new Sound("ding.wav", &owner);
    EXPECT_EQ(QStringLiteral("ding.wav"), sound->fileName());
    // The constructor sets the loops to 0, and Qt reads that back as a single play.
    EXPECT_EQ(1, sound->loops());
    EXPECT_NE(sound, Sound::instance());
}

TEST(SoundPlayerTest, theSoundBesideTheProgramIsShortMonoPcmThatIsNotSilent)
{
    const char* build = std::getenv("ORVAN_TEST_BINARY_DIR");
    ASSERT_NE(nullptr, build);
    QFile file(QString::fromLocal8Bit(build) + "/bin/Misc/Sound/msg.wav");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray wav = file.readAll();
    // The offsets below assume a plain 44-byte header with the samples right behind it, so more
    // than that must be present.
    ASSERT_GT(wav.size(), 44);
    // WAV numbers are little-endian: the bytes 0x40 0x1F give 0x1F40, which is 8000.
    auto u16 = [&](int at) { return int(uchar(wav[at])) | int(uchar(wav[at + 1])) << 8; };
    auto u32 = [&](int at) { return unsigned(u16(at)) | unsigned(u16(at + 2)) << 16; };
    EXPECT_EQ(QByteArray("RIFF"), wav.mid(0, 4));
    EXPECT_EQ(QByteArray("WAVEfmt "), wav.mid(8, 8));
    EXPECT_EQ(1, u16(20));  // PCM
    EXPECT_EQ(1, u16(22));  // mono
    EXPECT_EQ(16, u16(34)); // bits
    const unsigned rate = u32(24);
    const unsigned bytes = u32(40);
    EXPECT_EQ(QByteArray("data"), wav.mid(36, 4));
    EXPECT_EQ(unsigned(wav.size() - 44), bytes);
    // Two bytes per mono sample: 16000 bytes at 8000 Hz would last one second.
    const double seconds = double(bytes) / 2 / rate;
    EXPECT_GT(seconds, 0.2);
    EXPECT_LT(seconds, 1.5);
    int peak = 0;
    // The cast to int16_t restores the sign, so 0xFFFF counts as -1. The peak must be clearly
    // audible yet stay below full scale.
    for (unsigned at = 44; at + 1 < unsigned(wav.size()); at += 2)
        peak = std::max(peak, std::abs(int(int16_t(u16(int(at))))));
    EXPECT_GT(peak, 8000);
    EXPECT_LT(peak, 32767);
}

} // namespace

} // namespace sound_test
