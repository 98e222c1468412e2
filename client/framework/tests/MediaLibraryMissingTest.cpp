// A program whose media library is missing: nothing plays, nothing crashes,
// and the log says why where a sound or a voice clip was wanted.
#include "client/framework/AmrClip.h"
#include "client/framework/CAmr.h"
#include "client/framework/MediaLibrary.h"
#include "core/base/LogWriter.h"

#include "testing/FreshProcess.h"
#include "testing/StdoutCapture.h"
#include "testing/TempDir.h"

#include <QFile>

#include <dlfcn.h>

#include <gtest/gtest.h>

#include <atomic>

namespace media_library_missing_test {

namespace {

class Reports : public SAUDIO::CSAudioListener {
public:
    void onAudioEvent(const SAUDIO::CSAudioEvent&) override { ++reports; }
    std::atomic<int> reports{0};
};

// The library is looked for once a process: the checks run in a fresh one.
TEST(MediaLibraryMissingTest, soundsAndClipsStaySilentWithTheReasonInTheLog)
{
    if (!ovtest::inFreshProcess())
        return;
    setMediaLibraryFile("libOrvanMediaMissing.so");
    ovtest::TempDir dir;
    CAmr* library = createCAmr();
    ASSERT_TRUE(library->init());
    library->setAudioFolder(dir.file("Audio").c_str());
    QFile clip(QString::fromStdString(dir.file("Audio/clip.amr")));
    ASSERT_TRUE(clip.open(QIODevice::WriteOnly));
    clip.write(AmrClip::magic() + QByteArray(50, char(15 << 3)));
    clip.close();
    Reports reports;
    library->setListener(&reports);
    LogWriter::Instance().SetLogSwitch(true);
    LogWriter::Instance().SetPrintConsole(true);
    ovtest::StdoutCapture capture;
    playSound(0);
    library->play("room", "clip");
    library->stop("clip");
    const std::string log = capture.take();
    LogWriter::Instance().SetPrintConsole(false);
    library->setListener(nullptr);
    EXPECT_NE(
        std::string::npos,
        log.find(
            "Sounds and voice clips cannot be played: libOrvanMediaMissing.so: cannot open shared object"))
        << log;
    EXPECT_NE(std::string::npos, log.find("Voice clip clip not played: libOrvanMediaMissing.so")) << log;
    EXPECT_EQ(0, reports.reports.load());
    EXPECT_NE("", mediaLibraryError());
    void* multimedia = dlopen("libQt5Multimedia.so.5", RTLD_NOW | RTLD_NOLOAD);
    EXPECT_EQ(nullptr, multimedia);
    if (multimedia)
        dlclose(multimedia);
}

} // namespace

} // namespace media_library_missing_test
