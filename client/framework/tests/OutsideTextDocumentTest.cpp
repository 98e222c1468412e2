// The document of views that show HTML built from other people's input: it
// serves the program's resources and regular files of the account's picture
// folders, and opens nothing else a name says.
#include "client/framework/OutsideTextDocument.h"
#include "client/framework/UserFolders.h"
#include "testing/TempDir.h"
#include "testing/gui/Waits.h"
#include "testing/net/FakePictureServer.h"

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace outside_text_document_test {

namespace {

// A temporary HOME, so that the picture folders are fresh; the picture files
// in them and a readable picture outside, watched for opens.
class OutsideTextDocumentTest : public ::testing::Test {
protected:
    // The order matters: HOME is replaced before dataPath is asked, so that the picture folder
    // lies in the temporary home, and the watch starts after secret.png is written, so that this
    // write is not counted as an open.
    void SetUp() override
    {
        // The value is copied because the pointer from getenv need not stay valid once setenv
        // changes the variable.
        if (const char* old = std::getenv("HOME"))
            oldHome = old;
        ::setenv("HOME", home.path().c_str(), 1);
        folder = QString::fromStdString(dataPath(true, "Image", true).string());
        QImage picture(16, 8, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        ASSERT_TRUE(picture.save(folder + "/a.png"));
        ASSERT_TRUE(picture.save(QString::fromStdString(outside.file("secret.png"))));
        ASSERT_TRUE(QFile::link(QString::fromStdString(outside.file("secret.png")), folder + "/link.png"));
        // Opening a FIFO for reading normally blocks until a writer comes, so a document that
        // tried to open this one could hang.
        ASSERT_EQ(0, ::mkfifo((folder + "/fifo.png").toUtf8().constData(), 0600));
        QDir(folder).mkdir(QStringLiteral("dir.png"));
        // Without IN_NONBLOCK the read in outsideOpened would wait for an event, and the good case
        // is that none comes.
        watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ASSERT_GE(inotify_add_watch(watch, outside.path().c_str(), IN_OPEN), 0);
    }
    void TearDown() override
    {
        ::close(watch);
        // An unset HOME is removed again instead of being set to an empty string, which is a
        // different state.
        oldHome ? ::setenv("HOME", oldHome->c_str(), 1) : ::unsetenv("HOME");
    }
    // Tells whether anything in the outside folder was opened since the last call. Reading takes
    // the events out of the queue, so a second call reports only newer opens. With no events the
    // read fails and the answer is false.
    bool outsideOpened() const
    {
        char events[4096];
        return ::read(watch, events, sizeof events) > 0;
    }

    ovtest::TempDir home;
    ovtest::TempDir outside;
    // Empty when HOME was not set before the test.
    std::optional<std::string> oldHome;
    QString folder;
    int watch = -1;
};

struct NameCase {
    const char* name;
    const char* source; // %f: the picture folder, %o: the folder outside
    // True when a real picture must come back, false when the noPicture placeholder must.
    bool served;
};

class OutsideTextDocumentNameTest : public OutsideTextDocumentTest,
                                    public ::testing::WithParamInterface<NameCase> {};

TEST_P(OutsideTextDocumentNameTest, servesOnlyResourcesAndFolderPictures)
{
    QString source = QString::fromUtf8(GetParam().source);
    source.replace(QLatin1String("%f"), folder)
        .replace(QLatin1String("%o"), QString::fromStdString(outside.path()));
    OutsideTextDocument document;
    // Laid out as a view would: the picture is asked for by its name.
    document.setHtml(QStringLiteral("<p>x<img src=\"%1\">y</p>").arg(source.toHtmlEscaped()));
    document.setTextWidth(300);
    // Asking for the size forces the layout, and with it the document's own request for the
    // picture. The direct request below comes on top of that.
    document.documentLayout()->documentSize();
    const QVariant resource = document.resource(QTextDocument::ImageResource, QUrl(source));
    const QImage image = qvariant_cast<QImage>(resource);
    ASSERT_FALSE(image.isNull()) << "a null picture makes Qt read the file itself";
    EXPECT_EQ(GetParam().served, image != OutsideTextDocument::noPicture()) << source.toStdString();
    // Checked last, so that it covers the opens of both the layout and the direct request.
    EXPECT_FALSE(outsideOpened());
}

// The refused names include devices whose reading may never end, a link and a dotted path that
// start in the folder but lead out of it, and entries of the folder that are no regular files. A
// bare "a.png" is refused too: it is not looked up in the picture folder, although a file of that
// name is there.
INSTANTIATE_TEST_SUITE_P(
    Names, OutsideTextDocumentNameTest,
    ::testing::Values(NameCase{"resource", ":/Res/FaceMgr/em/001.png", true},
                      NameCase{"resourceUrl", "qrc:/Res/FaceMgr/em/001.png", true},
                      NameCase{"folderPicture", "%f/a.png", true},
                      NameCase{"folderPictureUrl", "file://%f/a.png", true},
                      NameCase{"folderPictureUrlInCapitals", "FILE://%f/a.png", true},
                      NameCase{"devZero", "/dev/zero", false}, NameCase{"devStdin", "/dev/stdin", false},
                      NameCase{"devZeroUrl", "file:///dev/zero", false},
                      NameCase{"localFileInCapitals", "FILE:///etc/hostname", false},
                      NameCase{"pictureOutside", "%o/secret.png", false},
                      NameCase{"pictureOutsideUrl", "file://%o/secret.png", false},
                      NameCase{"outOfTheFolderByDots", "%f/../../../../../%o/secret.png", false},
                      NameCase{"linkOutOfTheFolder", "%f/link.png", false},
                      NameCase{"fifoInTheFolder", "%f/fifo.png", false},
                      NameCase{"folderInTheFolder", "%f/dir.png", false},
                      NameCase{"otherHost", "file://host%f/a.png", false},
                      NameCase{"relative", "a.png", false}, NameCase{"web", "http://127.0.0.1/a.png", false},
                      NameCase{"data", "data:image/png;base64,iVBORw0KGgo=", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OutsideTextDocumentTest, aLargePictureStandsInBlankUntilItArrives)
{
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // document asks for it.
    std::ofstream((folder + "/large.png").toStdString(), std::ios::binary) << ovtest::plainPng(3000, 1500);
    OutsideTextDocument document;
    document.setPictureBox(QSize(300, 300));
    const QUrl name(folder + "/large.png");
    const QImage shown = qvariant_cast<QImage>(document.resource(QTextDocument::ImageResource, name));
    // 3000x1500 fitted into 300x300 is scaled by a tenth to 300x150. The blank already has this
    // size, so the text need not move when the picture arrives.
    EXPECT_EQ(QSize(300, 150), shown.size());
    EXPECT_EQ(qRgba(0, 0, 0, 0), shown.pixel(10, 10));
    EXPECT_TRUE(ovtest::waitFor(
        [&] {
            // The resource is requested anew in each round, as the image returned earlier is a
            // copy that stays blank.
            return qvariant_cast<QImage>(document.resource(QTextDocument::ImageResource, name))
                       .pixel(10, 10) != qRgba(0, 0, 0, 0);
        },
        20000));
}

} // namespace

} // namespace outside_text_document_test
