// The skin's packs read ahead at start, before the application object exists,
// as the program starts. Run by the plain test main: no application is made
// before the test.
#include "client/framework/Skin.h"
#include "testing/FreshProcess.h"
#include "testing/TempDir.h"
#include "testing/TestTime.h"

#include <QApplication>
#include <QStringList>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace skin_start_test {

namespace {

QStringList& warnings()
{
    static QStringList all;
    return all;
}

void keepWarnings(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        warnings() << message;
}

// The reader still holds a pack open while the application object is made:
// the pack is a pipe that is written to only then. Qt must take the
// program's thread for its main thread, not the reader's.
TEST(SkinStartTest, theApplicationMadeWhileThePacksAreReadKeepsTheMainThread)
{
    if (!ovtest::inFreshProcess())
        return;
    ovtest::TempDir dir;
    const std::string pipe = dir.file("Default.rdb");
    ASSERT_EQ(0, mkfifo(pipe.c_str(), 0600));
    Skin::preloadPacks(QString::fromStdString(dir.path()));
    // A writer may open the pipe once the reader has opened it.
    int writer = -1;
    ASSERT_TRUE(ovtest::eventually([&] { return (writer = open(pipe.c_str(), O_WRONLY | O_NONBLOCK)) >= 0; }));

    qInstallMessageHandler(keepWarnings);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int argc = 1;
    char name[] = "SkinStartTest";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    close(writer);
    // Neither pack is sound (an empty one, a missing one): the program is unskinned.
    EXPECT_TRUE(Skin::instance(true)->init(QString::fromStdString(dir.path())));
    EXPECT_TRUE(app.styleSheet().isEmpty());
    qInstallMessageHandler(nullptr);
    EXPECT_FALSE(warnings().join('\n').contains("main() thread")) << warnings().join('\n').toStdString();
}

} // namespace

} // namespace skin_start_test
