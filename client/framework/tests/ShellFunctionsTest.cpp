/*
 * Hands links, files and folders to the desktop, asks for paths through file dialogs and runs
 * programs, checking what comes out of each. A ShellRecorder on the stack catches what would be
 * opened, and the one FileDialogAnswerer of the process answers dialogs from a queue, so answers
 * are queued before the call that uses them and the requests are read back afterwards. The date
 * case suspends the answerer and works the real dialog through a ModalDriver. The runCmd cases
 * start real programs and look at their output or effect.
 */
#include "client/framework/ShellFunctions.h"
#include "client/framework/FileDialogAnswerer.h"
#include "client/framework/ShellHandler.h"
#include "client/framework/StandardLocations.h"

#include "testing/TempDir.h"
#include "testing/gui/ModalDriver.h"
#include "testing/gui/QStringPrint.h"
#include "testing/gui/Screenshots.h"
#include "testing/gui/ShellRecorder.h"
#include "testing/gui/Waits.h"

#include <QByteArray>
#include <QDateTime>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QStringList>
#include <QTest>
#include <QTreeView>
#include <QUrl>

#include <gtest/gtest.h>

#include <cstdlib>

namespace shell_functions_test {

namespace {

class ShellFunctionsTest : public ::testing::Test {
protected:
    // The answerer outlives a single test, so an answer left in its queue would be given to the
    // next test's first dialog. Clearing on both sides keeps the counts of asked() right too.
    void SetUp() override { FileDialogAnswerer::instance().clear(); }
    void TearDown() override { FileDialogAnswerer::instance().clear(); }
};

// The name becomes part of the test's name, so it must be unique and made of letters and digits.
// The expected text is the URL in its encoded form.
struct LinkCase {
    const char* name;
    const char* link;
    const char* opened;
};

class ShellFunctionsLinkTest : public ::testing::TestWithParam<LinkCase> {};

TEST_P(ShellFunctionsLinkTest, opensTheLinkWithoutItsQuotes)
{
    ovtest::ShellRecorder recorder;
    openLink(QString::fromUtf8(GetParam().link));
    // Stops here when nothing was opened, as urls[0] must not be read from an empty list.
    ASSERT_EQ(1, recorder.urls.size());
    // The encoded form is compared because a blank shows in it as %20: "a b" must arrive as
    // "a%20b".
    EXPECT_EQ(GetParam().opened, recorder.urls[0].toEncoded().toStdString());
}

// A quote is dropped even without its partner: oneQuote has one at the start only and still gives
// the bare link.
INSTANTIATE_TEST_SUITE_P(
    ShellFunctionsTest, ShellFunctionsLinkTest,
    ::testing::Values(LinkCase{"quoted", "\"http://example.org/a?b=1\"", "http://example.org/a?b=1"},
                      LinkCase{"plain", "https://example.org/", "https://example.org/"},
                      LinkCase{"oneQuote", "\"https://example.org/x", "https://example.org/x"},
                      LinkCase{"tolerantSpace", "http://example.org/a b", "http://example.org/a%20b"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ShellFunctionsTest, filesAndFoldersGoToTheShell)
{
    ovtest::ShellRecorder recorder;
    shellOpen("/tmp/report.doc");
    // The recorder gets the path of the file, not of its folder; finding the folder is left to the
    // handler, as the next test shows.
    showInExplorer("/tmp/folder/report.doc");
    EXPECT_EQ(QStringList{"/tmp/report.doc"}, recorder.files);
    EXPECT_EQ(QStringList{"/tmp/folder/report.doc"}, recorder.folders);
    EXPECT_TRUE(recorder.urls.isEmpty());
}

// The desktop's URL handlers, as Qt lets a program replace them per scheme.
class UrlSink : public QObject {
    Q_OBJECT
public slots:
    // Must be a slot: setUrlHandler is given the name "open" and calls it through the meta-object.
    void open(const QUrl& url) { urls.append(url); }

public:
    QList<QUrl> urls;
};

TEST_F(ShellFunctionsTest, desktopOpensFilesAndWithoutAFileManagerTheFolder)
{
    UrlSink sink;
    QDesktopServices::setUrlHandler("file", &sink, "open");
    shellHandler().openFile("/tmp/folder/report.doc");
    // No session bus in the tests, so no file manager to select the file.
    shellHandler().showInFolder("/tmp/folder/report.doc");
    // Taken off before the assertion below, which may leave the test early, so that no file URL is
    // sent to a sink that has gone out of scope.
    QDesktopServices::unsetUrlHandler("file");
    ASSERT_EQ(2, sink.urls.size());
    EXPECT_EQ(QUrl::fromLocalFile("/tmp/folder/report.doc"), sink.urls[0]);
    // With no file manager to select the file, its parent folder is opened:
    // "/tmp/folder/report.doc" gives "/tmp/folder".
    EXPECT_EQ(QUrl::fromLocalFile("/tmp/folder"), sink.urls[1]);
}

TEST_F(ShellFunctionsTest, selectFolderGivesTheChosenFolderOrNothingWhenCancelled)
{
    FileDialogAnswerer& answerer = FileDialogAnswerer::instance();
    // Answers are used in the order they were queued; the empty list stands for a cancelled
    // dialog.
    answerer.setNextAnswer(QStringList{"/tmp/chosen"});
    answerer.setNextAnswer(QStringList());
    std::string folder = "old";
    EXPECT_TRUE(selectFolder(nullptr, folder));
    EXPECT_EQ("/tmp/chosen", folder);
    // Cancelling also returns true and overwrites the earlier "/tmp/chosen" with an empty string,
    // so a caller tells a cancelled dialog by the empty folder and not by the result.
    EXPECT_TRUE(selectFolder(nullptr, folder));
    EXPECT_EQ("", folder);
    ASSERT_EQ(2, answerer.asked().size());
    EXPECT_EQ("select path", answerer.asked()[0].title.toStdString());
    EXPECT_EQ(homeLocation(), answerer.asked()[0].text.toStdString());
}

TEST_F(ShellFunctionsTest, selectFileGivesTheChosenFileOrNothingWhenCancelled)
{
    FileDialogAnswerer& answerer = FileDialogAnswerer::instance();
    answerer.setNextAnswer(QStringList{"/tmp/a.png"});
    answerer.setNextAnswer(QStringList());
    EXPECT_EQ("/tmp/a.png", selectFile(nullptr, "Images (*.png *.jpg)"));
    // A cancelled dialog gives an empty string, the only sign of it that the caller gets.
    EXPECT_EQ("", selectFile(nullptr, "Images (*.png *.jpg)"));
    ASSERT_EQ(2, answerer.asked().size());
    EXPECT_EQ("select file", answerer.asked()[0].title.toStdString());
    EXPECT_EQ(homeLocation(), answerer.asked()[0].text.toStdString());
}

TEST_F(ShellFunctionsTest, selectFilesGivesTheChosenFilesOrNothingWhenCancelled)
{
    FileDialogAnswerer& answerer = FileDialogAnswerer::instance();
    answerer.setNextAnswer(QStringList{"/tmp/a.doc", "/tmp/b.pdf"});
    answerer.setNextAnswer(QStringList());
    EXPECT_EQ((QStringList{"/tmp/a.doc", "/tmp/b.pdf"}), selectFiles(nullptr));
    EXPECT_TRUE(selectFiles(nullptr).isEmpty());
    ASSERT_EQ(2, answerer.asked().size());
    // The second request is looked at here, so the title and the start folder are seen to hold for
    // a repeated call as well.
    EXPECT_EQ("select file", answerer.asked()[1].title.toStdString());
    EXPECT_EQ(homeLocation(), answerer.asked()[1].text.toStdString());
}

// The file dialog as the user meets it: the date a file changed in the
// program's form of dates, in a column wide enough to read it whole.
TEST_F(ShellFunctionsTest, theFileDialogShowsDatesWholeInTheProgramsForm)
{
    // The dialog starts in the home folder, so a home of its own makes the file below the one to
    // look for in the list.
    ovtest::TempDir home;
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", QByteArray::fromStdString(home.path()));
    const QString file = QString::fromStdString(home.file("周报.txt"));
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("x");
    }
    {
        // Opened again after the first handle has closed: a write flushed later would replace the
        // date set here. ReadWrite keeps the content, and setFileTime needs an open file.
        QFile touched(file);
        ASSERT_TRUE(touched.open(QIODevice::ReadWrite));
        ASSERT_TRUE(touched.setFileTime(QDateTime(QDate(2024, 3, 5), QTime(14, 30)),
                                        QFileDevice::FileModificationTime));
    }
    QString shown;
    int width = 0;
    int needed = 0;
    // Set up before selectFiles, which blocks in the modal dialog while this function runs. What
    // it finds is kept in the three variables above and checked after the dialog has closed; an
    // empty text there means that the row was not found.
    ovtest::ModalDriver driver(ovtest::ModalDriver::modal, [&](QWidget* dialog) {
        auto* details = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
        // The dialog's model reads the folder in the background, so the row may not be there at
        // first and is looked for repeatedly.
        if (details && ovtest::waitFor([&] {
                QAbstractItemModel* model = details->model();
                const QModelIndex root = details->rootIndex();
                for (int row = 0; row < model->rowCount(root); ++row) {
                    if (model->index(row, 0, root).data().toString() == QStringLiteral("周报.txt")) {
                        // Column 3 of Qt's file system model is the modification date, after name,
                        // size and type.
                        const QModelIndex date = model->index(row, 3, root);
                        shown = date.data().toString();
                        width = details->header()->sectionSize(3);
                        // The width of the text in pixels in the view's own font, to be compared
                        // with the width of the column.
                        needed = details->fontMetrics().horizontalAdvance(shown);
                        return true;
                    }
                }
                return false;
            })) {
            ovtest::saveScreenshot(dialog->grab().toImage(), "file-dialog-dates");
        }
        // Reached whether or not the row was found; without it the modal dialog would stay open
        // and selectFiles would not return.
        static_cast<QDialog*>(dialog)->reject();
    });
    // While suspended, the answerer leaves the real dialog to the driver. It is resumed right
    // after the call for the tests that follow.
    FileDialogAnswerer::instance().suspend(true);
    EXPECT_TRUE(selectFiles(nullptr, QStringLiteral("*.txt")).isEmpty());
    FileDialogAnswerer::instance().suspend(false);
    qputenv("HOME", oldHome);
    EXPECT_TRUE(driver.acted());
    EXPECT_EQ(QStringLiteral("2024-03-05 14:30"), shown);
    EXPECT_GE(width, needed) << "the date is cut";
}

TEST_F(ShellFunctionsTest, runCmdReadsALongOutputWhileTheProgramRuns)
{
    // Far more than a pipe holds: a reader that waited for the end would hang.
    const QByteArray output = runCmd({"head", "-c", "1000000", "/dev/zero"});
    // The output is a million zero bytes, so this also shows that the result is not cut at the
    // first zero, as a C string would be.
    EXPECT_EQ(1000000, output.size());
}

TEST_F(ShellFunctionsTest, runCmdPassesArgumentsWithoutAShell)
{
    ::setenv("ORVAN_SHELL_PROBE", "expanded", 1);
    // printf repeats its format for each further argument, so four arguments give four pieces
    // ending in "|". A shell on the way would have put "expanded" in place of the variable, split
    // at the semicolon and run id.
    const QByteArray output =
        runCmd({"printf", "%s|", "a b", "$ORVAN_SHELL_PROBE", "x;echo injected", "`id`"});
    EXPECT_EQ(QByteArray("a b|$ORVAN_SHELL_PROBE|x;echo injected|`id`|"), output);
}

TEST_F(ShellFunctionsTest, runCmdGivesNothingForAMissingProgramOrCommand)
{
    // A program that cannot be started gives the same empty result as one that prints nothing; the
    // caller cannot tell them apart by the output.
    EXPECT_TRUE(runCmd({"/nonexistent/program", "x"}).isEmpty());
    EXPECT_TRUE(runCmd({}).isEmpty());
    // Standard error stays the program's; only standard output is returned.
    EXPECT_EQ(QByteArray("out"), runCmd({"sh", "-c", "printf out; printf err >&2"}));
}

TEST_F(ShellFunctionsTest, runCmdMakesAFolderLinkAsTheSettingsWindowDoes)
{
    ovtest::TempDir dir;
    const QString target = QString::fromStdString(dir.file("files"));
    const QString link = QString::fromStdString(dir.file("link"));
    ASSERT_TRUE(QDir().mkdir(target));
    // The link is looked at right after this call, so runCmd has to come back only once ln has
    // done its work.
    runCmd({"ln", "-s", target, link});
    EXPECT_EQ(target, QFileInfo(link).symLinkTarget());
}

} // namespace

} // namespace shell_functions_test

#include "ShellFunctionsTest.moc"
