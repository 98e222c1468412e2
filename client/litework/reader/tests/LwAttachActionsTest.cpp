// The attachment links' actions: downloads land in the LiteWork file cache
// under the attachment's file name, in a folder of each attachment's own,
// "save as" remembers its folder per panel kind, and a missing file or
// folder offers to download it again.
#include "client/litework/reader/LwAttachActions.h"

#include "client/app/QtOrvanClient.h"
#include "client/framework/FileDialogAnswerer.h"
#include "client/framework/MsgBoxAnswerer.h"
#include "client/framework/Skin.h"
#include "client/framework/StandardLocations.h"
#include "client/framework/UserFolders.h"
#include "client/litework/reader/LwTxAttachData.h"
#include "core/client/LwBusiness.h"
#include "core/filetransfer/FileMngr.h"
#include "testing/FreshProcess.h"
#include "testing/TempDir.h"
#include "testing/contacts/ContactsFixture.h"
#include "testing/gui/ShellRecorder.h"

#include <QDir>
#include <QFile>
#include <QWidget>

#include <set>

#include <gtest/gtest.h>

namespace lw_attach_actions_test {

namespace {

using ovtest::ContactsFixture;

// Installed during static initialisation, so it is in place before the first test runs.
ContactsFixture* const contacts = ContactsFixture::install();

// Each test gets its own view, save folder, actions and temporary directory, while the answerers,
// the client and the skin are shared by all of them.
class LwAttachActionsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Skin::instance(true)->init(); }
    ~LwAttachActionsTest() override
    {
        // The answerers outlive the test; a leftover answer or recorded question would otherwise
        // show up in the next one.
        MsgBoxAnswerer::instance().clear();
        FileDialogAnswerer::instance().clear();
    }

    // An attachment recorded as the core records those of what it shows,
    // and its block as a detail view makes it.
    std::unique_ptr<LwTxAttachData> block(const std::string& fid, const std::string& name)
    {
        Orvan::FileInfo file;
        file.trans_id = fid;
        file.file_name = name;
        file.file_size = 4096;
        LWCORE::LW_REPLY_DATA holder;
        holder.files = {file};
        // The record has to exist before refreshFileInfo: the local file has been given no id, and
        // the check below wants the block to have one. recordedPath and inCache both depend on
        // that id.
        QtOrvanClient::instance()->LwMgr()->UpdateAttachDb(holder);
        auto made = std::make_unique<LwTxAttachData>(&view);
        made->refreshFileInfo(file);
        EXPECT_GT(made->fileInfo().id, 0) << "recorded";
        // Lets the reports emitted by downloaded reach the block. Qt drops the connection when the
        // block is destroyed.
        QObject::connect(QtOrvanClient::instance(), &QtOrvanClient::fileStatusReport, made.get(),
                         &LwTxAttachData::slotFileTransfer);
        return made;
    }
    // The block's file arrived at path (the transfer's report).
    static void downloaded(LwTxAttachData& attachment, const QString& path)
    {
        // Starts from the block's own info so that the report carries its id; only the state and
        // the path are changed.
        Orvan::FileInfo done = attachment.fileInfo();
        done.finished = 1;
        done.file_path = path.toStdString();
        emit QtOrvanClient::instance()->fileStatusReport(done, Orvan::FileInfoExt());
    }
    static std::string recordedPath(const LwTxAttachData& attachment)
    {
        // Asks the file manager rather than the block, so the tests see what was really recorded.
        return QtOrvanClient::instance()->FTMngr()->getFileInfo(attachment.fileInfo().id).file_path;
    }
    static QString inCache(const LwTxAttachData& attachment, const QString& name)
    {
        // The expected place is the cache folder, then the id, then the name: id 7 and "a.txt"
        // give "7/a.txt" inside the cache.
        const QDir cache(QString::fromStdString(liteworkFileCacheDir().string()));
        return QDir(cache.filePath(QString::number(attachment.fileInfo().id))).filePath(name);
    }

    QWidget view;
    QString saveFolder;
    // Declared after view and saveFolder because it is built from both; members are destroyed in
    // reverse order, so it also goes first.
    LwAttachActions actions{&view, saveFolder};
    ovtest::TempDir dir;
};

TEST_F(LwAttachActionsTest, aDownloadGoesIntoTheCacheUnderTheFileNameOnly)
{
    struct Case {
        const char* fid;
        const char* name;
        const char* stored;
    };
    // Folder parts in a name must be dropped, whether written with slashes or backslashes. The
    // last case repeats the first one's name under another id and must still get a path of its
    // own.
    const Case cases[] = {
        {"dl-plain", "方案.docx", "方案.docx"},
        {"dl-climb", "../../../etc/方案2.docx", "方案2.docx"},
        {"dl-windows", "..\\..\\profile\\名单.xlsx", "名单.xlsx"},
        {"dl-same-name", "方案.docx", "方案.docx"},
    };
    std::set<std::string> paths;
    for (const Case& c : cases) {
        auto attachment = block(c.fid, c.name);
        EXPECT_TRUE(actions.handle(LwTxAttachData::DownloadId, attachment.get()));
        EXPECT_EQ(inCache(*attachment, QString::fromUtf8(c.stored)).toStdString(), recordedPath(*attachment))
            << c.fid;
        // insert reports false for a path already in the set, which would mean that one download
        // overwrites another.
        EXPECT_TRUE(paths.insert(recordedPath(*attachment)).second) << "two attachments share " << c.fid;
        // A started download shows as state 21 with cancel as its first link.
        EXPECT_EQ(21, attachment->fileState());
        EXPECT_EQ(LwTxAttachData::CancelId, attachment->link(0).id);
        // Cancelled before the block is destroyed at the end of this turn.
        EXPECT_TRUE(actions.handle(LwTxAttachData::CancelId, attachment.get()));
    }
    // No attachment is passed, so handle has to turn the id down without using one.
    EXPECT_FALSE(actions.handle(8, nullptr)) << "the replies header's count is no attachment link";
}

TEST_F(LwAttachActionsTest, saveAsStartsOnTheDesktopAndThenInTheKindsLastFolder)
{
    // Each kind keeps its last folder for the life of the process.
    if (!ovtest::inFreshProcess())
        return;
    auto attachment = block("sa-1", "周报.pdf");
    const QString chosen = QString::fromStdString(dir.file("周报-副本.pdf"));
    // Queued beforehand, since handle asks for the file name during the call.
    FileDialogAnswerer::instance().setNextAnswer({chosen});
    actions.handle(LwTxAttachData::SaveAsId, attachment.get());
    // The questions pile up through the test, hence the indexes 0, 1 and 2 below. The assertion
    // stops the test before a missing entry is read.
    ASSERT_EQ(1, FileDialogAnswerer::instance().asked().size());
    EXPECT_EQ(QStringLiteral("另存为"), FileDialogAnswerer::instance().asked()[0].title);
    EXPECT_EQ(QDir(QString::fromStdString(desktopLocation())).filePath(QStringLiteral("周报.pdf")),
              FileDialogAnswerer::instance().asked()[0].text);
    EXPECT_EQ(chosen.toStdString(), recordedPath(*attachment));
    EXPECT_EQ(21, attachment->fileState());

    // The same kind's next save-as starts there; another kind's does not.
    auto next = block("sa-2", "日报.pdf");
    // An empty answer stands for a cancelled dialog. The suggested path is still recorded and can
    // be checked.
    FileDialogAnswerer::instance().setNextAnswer({});
    actions.handle(LwTxAttachData::SaveAsId, next.get());
    EXPECT_EQ(QDir(QString::fromStdString(dir.path())).filePath(QStringLiteral("日报.pdf")),
              FileDialogAnswerer::instance().asked()[1].text);
    EXPECT_EQ(0, next->fileState()) << "cancelled: nothing started";

    // A second actions object with a string of its own plays another panel kind. The block can be
    // used again because its cancelled save left it in state 0.
    QString otherKind;
    LwAttachActions other(&view, otherKind);
    FileDialogAnswerer::instance().setNextAnswer({});
    other.handle(LwTxAttachData::SaveAsId, next.get());
    EXPECT_TRUE(
        FileDialogAnswerer::instance().asked()[2].text.startsWith(QString::fromStdString(desktopLocation())));
}

TEST_F(LwAttachActionsTest, openingAFileThatIsThereHandsItToTheShell)
{
    // Records what would be opened, so the test can compare the paths handed to the shell.
    ovtest::ShellRecorder shell;
    auto attachment = block("op-1", "合同.docx");
    const QString path = QString::fromStdString(dir.file("合同.docx"));
    // An empty file is enough; what counts is that something exists at the path.
    QFile(path).open(QIODevice::WriteOnly);
    downloaded(*attachment, path);
    ASSERT_EQ(1, attachment->fileState());

    actions.handle(LwTxAttachData::OpenId, attachment.get());
    actions.handle(LwTxAttachData::OpenFolderId, attachment.get());
    EXPECT_EQ(QStringList{path}, shell.files);
    // The folder link passes the file's path too, not that of its directory.
    EXPECT_EQ(QStringList{path}, shell.folders);
    EXPECT_TRUE(MsgBoxAnswerer::instance().asked().isEmpty());
}

TEST_F(LwAttachActionsTest, aMissingFileOrFolderOffersToDownloadItAgainIntoTheCache)
{
    struct Case {
        int link;
        int answer;
        const char* text;
    };
    const Case cases[] = {
        {LwTxAttachData::OpenId, 1, "此文件不存在，可能被删除或者被移动到其它位置，是否重新下载？"},
        {LwTxAttachData::OpenId, 2, "此文件不存在，可能被删除或者被移动到其它位置，是否重新下载？"},
        {LwTxAttachData::OpenFolderId, 1,
         "此文件夹不存在，可能被删除或者被移动到其它位置，是否重新下载文件？"},
    };
    int n = 0;
    for (const Case& c : cases) {
        ovtest::ShellRecorder shell;
        // A new id for each case, "gone-1" and so on, keeps an earlier case's record and path out
        // of this one.
        auto attachment = block("gone-" + std::to_string(++n), "已删除.txt");
        // The directory "moved-away" is never created, so the file and its folder are both
        // missing, as the two kinds of link need.
        downloaded(*attachment, QString::fromStdString(dir.file("moved-away/已删除.txt")));
        // Drops the previous case's question, so that exactly one is expected below.
        MsgBoxAnswerer::instance().clear();
        MsgBoxAnswerer::instance().setNextAnswer(c.answer);
        actions.handle(c.link, attachment.get());
        ASSERT_EQ(1, MsgBoxAnswerer::instance().asked().size());
        EXPECT_EQ(QStringLiteral("提示"), MsgBoxAnswerer::instance().asked()[0].title);
        EXPECT_EQ(QString::fromUtf8(c.text), MsgBoxAnswerer::instance().asked()[0].text);
        EXPECT_TRUE(shell.files.isEmpty() && shell.folders.isEmpty());
        // Answer 1 agrees to the download: the recorded path moves from the lost place to the
        // cache and the state from 1 to 21. Answer 2 leaves the state at 1.
        if (c.answer == 1) {
            EXPECT_EQ(inCache(*attachment, QStringLiteral("已删除.txt")).toStdString(),
                      recordedPath(*attachment));
            EXPECT_EQ(21, attachment->fileState());
        } else {
            EXPECT_EQ(1, attachment->fileState()) << "cancelled: nothing started";
        }
    }
}

} // namespace

} // namespace lw_attach_actions_test
