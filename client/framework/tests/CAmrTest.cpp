/*
 * Runs the clip decoder and the shared codec object against the real opencore-amrnb library. Clips
 * are built in memory, from an encoded tone or from repeated one-byte frames, and the decoded PCM
 * is checked for size and content. createCAmr() gives every test the same object, so its folder,
 * listener and readiness carry over between tests; the unprepared state is therefore checked in a
 * fresh process.
 */
#include "client/framework/CAmr.h"

#include "client/framework/AmrClip.h"

#include "testing/FreshProcess.h"
#include "testing/TempDir.h"

#include <QDir>
#include <QFile>

#include <atomic>

#include <opencore-amrnb/interf_dec.h>
#include <opencore-amrnb/interf_enc.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace c_amr_test {

namespace {

TEST(CAmrTest, everyCallerGetsTheOneObjectWhichInitPrepares)
{
    // Nothing prepared the library yet.
    if (!ovtest::inFreshProcess())
        return;
    CAmr* codec = createCAmr();
    ASSERT_NE(nullptr, codec);
    EXPECT_EQ(codec, createCAmr());
    EXPECT_FALSE(codec->ready());
    EXPECT_TRUE(codec->init());
    EXPECT_TRUE(createCAmr()->ready());
    // Repeating init on a prepared object still reports success.
    EXPECT_TRUE(codec->init());
}

TEST(CAmrTest, theAudioFolderIsKeptAndMade)
{
    ovtest::TempDir dir;
    // Neither level of this path exists yet, so the call has to create the parent folder too.
    const std::string folder = dir.file("13800000001/Audio");
    createCAmr()->setAudioFolder(folder.c_str());
    EXPECT_EQ(folder, createCAmr()->audioFolder());
    EXPECT_TRUE(QDir(QString::fromStdString(folder)).exists());
}

// One second of a 440 Hz tone, encoded here frame by frame at 12.2 kbit/s.
QByteArray toneClip()
{
    void* encoder = Encoder_Interface_init(0);
    QByteArray clip = AmrClip::magic();
    int16_t frame[AmrClip::kFrameSamples];
    unsigned char bits[64];
    for (int f = 0; f < 50; ++f) {
        for (int i = 0; i < AmrClip::kFrameSamples; ++i) {
            // The sample index runs on across frames, so the tone has no phase jump where one
            // frame ends and the next begins.
            const double t = double(f * AmrClip::kFrameSamples + i) / AmrClip::kSampleRate;
            frame[i] = static_cast<int16_t>(8000 * std::sin(2 * M_PI * 440 * t));
        }
        // The encoder returns how many bytes it wrote, and only those are appended; a frame at
        // this rate takes 32 bytes, so the buffer of 64 is enough.
        const int length = Encoder_Interface_Encode(encoder, MR122, frame, bits, 0);
        clip.append(reinterpret_cast<const char*>(bits), length);
    }
    Encoder_Interface_exit(encoder);
    return clip;
}

TEST(CAmrTest, aClipEncodedHereDecodesBackToItsTone)
{
    const QByteArray clip = toneClip();
    void* decoder = Decoder_Interface_init();
    QByteArray pcm;
    ASSERT_TRUE(AmrClip::decode(decoder, clip, pcm));
    ASSERT_EQ(50 * AmrClip::kFrameSamples * 2, pcm.size());
    // The last half second: loud, and crossing zero about 440 times.
    const auto* samples = reinterpret_cast<const int16_t*>(pcm.constData());
    const int count = pcm.size() / 2;
    int crossings = 0;
    double energy = 0;
    // Starting one past the middle keeps samples[i - 1] in the second half. A 440 Hz tone changes
    // sign 880 times a second, so 440 times here, give or take 10 percent. A sine of amplitude
    // 8000 has an RMS near 5657, well above the 2000 asked for.
    for (int i = count / 2 + 1; i < count; ++i) {
        crossings += (samples[i - 1] < 0) != (samples[i] < 0) ? 1 : 0;
        energy += double(samples[i]) * samples[i];
    }
    EXPECT_GT(std::sqrt(energy / (count / 2)), 2000.0);
    EXPECT_NEAR(440, crossings, 44);

    // A clip cut inside a frame, or without its magic, is refused.
    EXPECT_FALSE(AmrClip::decode(decoder, clip.left(clip.size() - 3), pcm));
    EXPECT_FALSE(AmrClip::decode(decoder, clip.mid(AmrClip::magic().size()), pcm));
    // The buffer held the decoded tone before, so a refused clip must also clear it.
    EXPECT_TRUE(pcm.isEmpty());
    Decoder_Interface_exit(decoder);
}

// Clips of frames with no speech bits (one byte each): a peer's file of any
// length would decode to 320 bytes a frame. Over the caps nothing is decoded.
struct ClipCapCase {
    const char* name;
    int frames;
    bool decodes;
};

class AmrClipCapTest : public ::testing::TestWithParam<ClipCapCase> {};

TEST_P(AmrClipCapTest, decodesUpToFiveMinutes)
{
    // The frame type sits above the low three bits of the header byte, and type 15 carries no
    // data, so each byte of value 120 is a whole frame.
    const QByteArray clip = AmrClip::magic() + QByteArray(GetParam().frames, char(15 << 3));
    void* decoder = Decoder_Interface_init();
    QByteArray pcm;
    EXPECT_EQ(GetParam().decodes, AmrClip::decode(decoder, clip, pcm));
    EXPECT_EQ(GetParam().decodes ? GetParam().frames * AmrClip::kFrameSamples * 2 : 0, pcm.size());
    Decoder_Interface_exit(decoder);
}

// The cap itself is still accepted and one frame more is not. Without a cap the 1 << 20 frames of
// the third case would grow to 335,544,320 bytes of PCM.
INSTANTIATE_TEST_SUITE_P(Clips, AmrClipCapTest,
                         ::testing::Values(ClipCapCase{"fiveMinutes", AmrClip::kMaxFrames, true},
                                           ClipCapCase{"oneFrameMore", AmrClip::kMaxFrames + 1, false},
                                           ClipCapCase{"oneMegabyte", 1 << 20, false},
                                           ClipCapCase{"sevenMegabytes", 7 << 20, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A listener that counts reports.
class CountingListener : public SAUDIO::CSAudioListener {
public:
    void onAudioEvent(const SAUDIO::CSAudioEvent&) override { ++reports; }
    std::atomic<int> reports{0};
};

TEST(CAmrTest, clipsOutsideTheAudioFolderOrUnreadableAreNotPlayed)
{
    ovtest::TempDir dir;
    const std::string folder = dir.file("Audio");
    CAmr* library = createCAmr();
    ASSERT_TRUE(library->init());
    // Setting the folder also creates it, so this must come before the broken file is written
    // there.
    library->setAudioFolder(folder.c_str());
    CountingListener listener;
    library->setListener(&listener);
    QFile broken(QString::fromStdString(folder + "/broken.amr"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a clip");
    broken.close();
    // These keys cover names with path parts, an empty name, a name without a file, and a file
    // that is present but holds no clip.
    for (const char* key : {"../broken", "a/b", "..", "", "missing", "broken"})
        library->play("room", key);
    library->stop("broken");
    EXPECT_EQ(0, listener.reports.load());
    // The listener lives on this test's stack while the library lives on, so it must be detached
    // before the test returns.
    library->setListener(nullptr);
}

} // namespace

} // namespace c_amr_test
