// The new-message sound and the voice clips' player come with the media
// library, which the program loads at their first use.
#include "client/framework/MediaLibrary.h"
#include "client/framework/AmrClip.h"
#include "client/framework/CAmr.h"
#include "core/base/LogWriter.h"

#include "testing/StdoutCapture.h"
#include "testing/TempDir.h"
#include "testing/gui/Waits.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>

#include <dlfcn.h>

#include <gtest/gtest.h>

#include <atomic>

namespace media_library_test {

namespace {

bool loaded(const char* file)
{
    void* handle = dlopen(file, RTLD_NOW | RTLD_NOLOAD);
    if (handle)
        dlclose(handle);
    return handle != nullptr;
}

// Before main: what the program brought with it.
const bool g_multimediaWithTheProgram = loaded("libQt5Multimedia.so.5");

class RecordingPlayer : public ISoundPlayer {
public:
    void play(const QString& file) override { files << file; }
    QStringList files;
};

class Reports : public SAUDIO::CSAudioListener {
public:
    void onAudioEvent(const SAUDIO::CSAudioEvent& event) override
    {
        if (event.state == 1)
            ++started;
    }
    std::atomic<int> started{0};
};

TEST(MediaLibraryTest, theFirstSoundLoadsTheLibraryWhichPlaysTheNewMessageSound)
{
    EXPECT_FALSE(g_multimediaWithTheProgram);
    const bool before = loaded("libOrvanMedia.so");
    destroySound();
    EXPECT_EQ(before, loaded("libOrvanMedia.so"));
    RecordingPlayer player;
    setSoundPlayer(&player);
    EXPECT_TRUE(loaded("libOrvanMedia.so"));
    EXPECT_TRUE(loaded("libQt5Multimedia.so.5"));
    playSound(1);
    playSound(-1);
    EXPECT_TRUE(player.files.isEmpty());
    playSound(0);
    EXPECT_EQ(QStringList{QCoreApplication::applicationDirPath() + "/Misc/Sound/msg.wav"}, player.files);
    setSoundPlayer(nullptr);
    destroySound();
    EXPECT_EQ("", mediaLibraryError());
}

// What standard output received so far while a capture holds it: the
// capture's file, read again from its start.
std::string capturedSoFar()
{
    QFile output(QStringLiteral("/proc/self/fd/1"));
    return output.open(QIODevice::ReadOnly) ? output.readAll().toStdString() : std::string();
}

// A clip of one second of frames without speech: it decodes to silence.
void writeSilentClip(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(AmrClip::magic() + QByteArray(50, char(15 << 3)));
}

// The clip reaches the library's player: it starts where there is an audio
// output, and is refused for the want of one here.
TEST(MediaLibraryTest, aVoiceClipPlaysThroughThePlayerOfTheLibrary)
{
    ovtest::TempDir dir;
    CAmr* library = createCAmr();
    ASSERT_TRUE(library->init());
    library->setAudioFolder(dir.file("Audio").c_str());
    writeSilentClip(dir.file("Audio/clip.amr"));
    Reports reports;
    library->setListener(&reports);
    LogWriter::Instance().SetLogSwitch(true);
    LogWriter::Instance().SetPrintConsole(true);
    ovtest::StdoutCapture capture;
    library->play("room", "clip");
    std::string log;
    const bool reached = ovtest::waitFor([&] {
        log = capturedSoFar();
        return reports.started > 0 ||
               log.find("Voice clip clip not played: no audio output device") != std::string::npos;
    });
    log = capture.take();
    LogWriter::Instance().SetPrintConsole(false);
    EXPECT_TRUE(reached) << log;
    EXPECT_EQ(std::string::npos, log.find("cannot be played")) << log;
    library->stop("clip");
    library->setListener(nullptr);
}

} // namespace

} // namespace media_library_test
