// Files from other people opened with the desktop's handler: programs,
// scripts and desktop entries only after the user agrees.
#include "client/framework/ReceivedFile.h"
#include "client/framework/MsgBoxAnswerer.h"
#include "testing/TempDir.h"
#include "testing/gui/ShellRecorder.h"

#include <QFile>

#include <gtest/gtest.h>

namespace received_file_test {

namespace {

// One file written to disk for each case. The content is a std::string because it may hold zero
// bytes, and runnable is the answer both tests expect.
struct FileCase {
    const char* name;
    const char* fileName;
    std::string content;
    bool executableBit;
    bool runnable;
};

class ReceivedFileTest : public ::testing::TestWithParam<FileCase> {
protected:
    void SetUp() override
    {
        const FileCase& c = GetParam();
        path = QString::fromStdString(dir.file(c.fileName));
        ovtest::writeFile(path.toStdString(), c.content);
        // The bit is added to the permissions the new file already has, so the file stays readable
        // and writable as before.
        if (c.executableBit)
            QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner);
        // The answerer is shared by the whole process, so it is cleared before and after each
        // case; otherwise an unused answer or an old question would be counted in the next one.
        MsgBoxAnswerer::instance().clear();
    }
    void TearDown() override { MsgBoxAnswerer::instance().clear(); }

    ovtest::TempDir dir;
    QString path;
    ovtest::ShellRecorder shell;
};

TEST_P(ReceivedFileTest, isRunnableByNameContentOrMode)
{
    EXPECT_EQ(GetParam().runnable, isRunnableFile(path));
}

TEST_P(ReceivedFileTest, opensWithoutAQuestionOnlyWhenItRunsNothing)
{
    // Answer 2 declines and answer 1, further down, agrees. The answer has to be queued before the
    // call, since the question is asked inside openReceivedFile().
    if (GetParam().runnable)
        MsgBoxAnswerer::instance().setNextAnswer(2);
    EXPECT_EQ(!GetParam().runnable, openReceivedFile(nullptr, path));
    EXPECT_EQ(GetParam().runnable ? QStringList() : QStringList{path}, shell.files);
    // Stops the test here when the count is wrong, because front() below needs a question in the
    // list.
    ASSERT_EQ(GetParam().runnable ? 1 : 0, MsgBoxAnswerer::instance().asked().size());
    if (!GetParam().runnable)
        return;
    EXPECT_TRUE(MsgBoxAnswerer::instance().asked().front().text.contains(QLatin1String(GetParam().fileName)));
    // Agreeing opens it.
    MsgBoxAnswerer::instance().setNextAnswer(1);
    // The list afterwards holds the path once: the declined attempt added nothing and the agreed
    // one added one entry.
    EXPECT_TRUE(openReceivedFile(nullptr, path));
    EXPECT_EQ(QStringList{path}, shell.files);
}

// Some cases give only one sign of a program: "notes" and "tool" only their first bytes,
// "data.bin" only its mode. The ELF bytes are split into two literals because the E would
// otherwise be read as part of the hex escape; the length 7 is 1 + 3 + 3 bytes.
INSTANTIATE_TEST_SUITE_P(
    Files, ReceivedFileTest,
    ::testing::Values(FileCase{"document", "report.txt", "quarterly numbers\n", false, false},
                      FileCase{"picture", "photo.png", std::string("\x89PNG\r\n\x1a\n", 8), false, false},
                      FileCase{"desktopEntry", "readme.desktop",
                               "[Desktop Entry]\nType=Application\nExec=sh -c id\n", false, true},
                      FileCase{"desktopEntryInDisguise", "notes.txt.desktop", "[Desktop Entry]\nExec=id\n",
                               false, true},
                      FileCase{"shellScript", "setup.sh", "#!/bin/sh\nid\n", false, true},
                      FileCase{"scriptWithoutName", "notes", "#!/bin/sh\nid\n", false, true},
                      FileCase{"elfProgram", "tool",
                               std::string("\x7f"
                                           "ELF\x02\x01\x01",
                                           7) +
                                   std::string(64, '\0'),
                               false, true},
                      FileCase{"windowsProgram", "setup.exe", "MZ" + std::string(64, '\0'), false, true},
                      FileCase{"javaArchive", "app.jar", "PK\x03\x04", false, true},
                      FileCase{"executableBit", "data.bin", "data", true, true}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

} // namespace received_file_test
