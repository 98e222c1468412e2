// Object actions: the receive-folder check (network shares, free space on
// the mount root, with a free-space seam and the real volume), the save-as
// dialog's start folder, filter and extension, names a peer gave, and the
// card button.
#include "client/chat/ChatObjectClickHandler.h"
#include "client/chat/TxBlockCardData.h"
#include "client/framework/DiskSpace.h"
#include "client/framework/FileDialogAnswerer.h"
#include "client/framework/MsgBoxAnswerer.h"
#include "client/framework/StandardLocations.h"
#include "testing/chat/ProfileCardRecorder.h"

#include <QDir>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

namespace chat_object_click_handler_test {

namespace {

// Read by fixedSpace on each call, so a test can change the free space after the source is
// installed.
uint64_t g_available = 0;

DiskSpace fixedSpace(const QString&)
{
    return DiskSpace{QStringLiteral("/mnt/data"), g_available};
}

class ChatObjectClickHandlerTest : public ::testing::Test {
protected:
    // The answerers are singletons and the save-as folder is kept by the class, so all three would
    // carry over from one test to the next. The desktop check in particular needs the folder
    // forgotten.
    void SetUp() override
    {
        MsgBoxAnswerer::instance().clear();
        FileDialogAnswerer::instance().clear();
        ChatObjectClickHandler::resetSaveAsFolder();
    }
    // Takes fixedSpace out again. The test on the real volume installs no source of its own and
    // relies on this.
    void TearDown() override { setDiskSpaceSource(nullptr); }

    // Reads the first recorded question, which is the latest one only while a single question was
    // asked since clear(). With none asked, value(0) gives a default entry and so an empty text.
    static QString lastText() { return MsgBoxAnswerer::instance().asked().value(0).text; }

    ChatObjectClickHandler handler;
    QWidget window;
};

TEST_F(ChatObjectClickHandlerTest, NetworkSharesAreRefusedWithTheMappingHint)
{
    for (const QString& folder :
         {QStringLiteral("\\\\server\\share\\in"), QStringLiteral("//server/share/in")}) {
        SCOPED_TRACE(folder.toStdString());
        MsgBoxAnswerer::instance().clear();
        MsgBoxAnswerer::instance().setNextAnswer(1);
        // One byte is asked for, so lack of space cannot be the reason for the refusal.
        EXPECT_FALSE(handler.checkRecvFolder(&window, folder, 1));
        ASSERT_EQ(MsgBoxAnswerer::instance().asked().size(), 1);
        EXPECT_EQ(MsgBoxAnswerer::instance().asked().at(0).title, "提示");
        EXPECT_EQ(lastText(), "请先将网络磁盘，请映射为本地磁盘，然后选择该磁盘");
    }
}

TEST_F(ChatObjectClickHandlerTest, FreeSpaceEqualToTheSizePassesOneByteLessIsRefusedWithTheRoot)
{
    setDiskSpaceSource(&fixedSpace);
    g_available = 1000;
    EXPECT_TRUE(handler.checkRecvFolder(&window, "/mnt/data/in", 1000));
    EXPECT_TRUE(MsgBoxAnswerer::instance().asked().isEmpty());

    MsgBoxAnswerer::instance().setNextAnswer(1);
    // The passing call before this asked nothing, so the refusal for 1001 bytes against 1000
    // available is the first entry that lastText() reads.
    EXPECT_FALSE(handler.checkRecvFolder(&window, "/mnt/data/in", 1001));
    EXPECT_EQ(lastText(), "接收的磁盘‘/mnt/data’空间不足，请您清理之或另存为到充足的磁盘目录。");
}

TEST_F(ChatObjectClickHandlerTest, RealVolumeGivesItsMountRootAlsoForAFolderStillToCreate)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + "/not/yet";
    const DiskSpace space = diskSpaceOf(folder);
    ASSERT_FALSE(space.root.isEmpty());
    // The root "/" already ends in a slash. Other roots get one appended, so that a root such as
    // /mnt/da would not count as the parent of /mnt/data.
    EXPECT_TRUE(folder.startsWith(space.root == "/" ? "/" : space.root + "/"));
    EXPECT_GT(space.available, 0u);
    EXPECT_TRUE(handler.checkRecvFolder(&window, folder, 1));
    MsgBoxAnswerer::instance().setNextAnswer(1);
    // Adds 2^40 bytes to the measured space, so other programs freeing some disk space meanwhile
    // do not turn the refusal into a pass. The cast is needed because shifting a plain int by 40
    // is undefined.
    EXPECT_FALSE(handler.checkRecvFolder(&window, folder, space.available + (uint64_t(1) << 40)));
    EXPECT_EQ(lastText(),
              QString("接收的磁盘‘%1’空间不足，请您清理之或另存为到充足的磁盘目录。").arg(space.root));
}

TEST_F(ChatObjectClickHandlerTest, SaveAsStartsOnTheDesktopThenInTheLastFolderAndKeepsTheExtension)
{
    QTemporaryDir dir;
    const QString desktop = QString::fromStdString(desktopLocation());
    FileDialogAnswerer::instance().setNextAnswer(QStringList{dir.path() + "/summary"});
    // The dialog is offered x.docx without the peer's folders. The answer "summary" has no
    // extension and gets .docx from the offered name, whereas "notes.txt" further down keeps its
    // own.
    EXPECT_EQ(handler.askSaveAsPath("/peer/side/x.docx", &window),
              (dir.path() + "/summary.docx").toStdString());
    ASSERT_EQ(FileDialogAnswerer::instance().asked().size(), 1);
    EXPECT_EQ(FileDialogAnswerer::instance().asked().at(0).title, "另存为");
    EXPECT_EQ(FileDialogAnswerer::instance().asked().at(0).text, QDir(desktop).filePath("x.docx"));

    FileDialogAnswerer::instance().setNextAnswer(QStringList{dir.path() + "/notes.txt"});
    EXPECT_EQ(handler.askSaveAsPath("y.docx", &window), (dir.path() + "/notes.txt").toStdString());
    EXPECT_EQ(FileDialogAnswerer::instance().asked().at(1).text, QDir(dir.path()).filePath("y.docx"));

    // An empty list stands for a cancelled dialog, which must give an empty path.
    FileDialogAnswerer::instance().setNextAnswer(QStringList());
    EXPECT_EQ(handler.askSaveAsPath("z.pdf", &window), "");
}

TEST_F(ChatObjectClickHandlerTest, PeerNamesAreCutToTheirLastComponent)
{
    // Both slash styles separate components, whatever the platform. What follows the last
    // separator is kept unless it is "." or "..": "a/.." gives nothing, while "..a" is an ordinary
    // name. An empty result means that no usable name was given.
    const std::vector<std::pair<QString, QString>> cases{
        {"report.pdf", "report.pdf"},
        {"../../x", "x"},
        {"a/b", "b"},
        {"..\\y", "y"},
        {"..", ""},
        {".", ""},
        {"", ""},
        {"dir\\", ""},
        {"C:\\Users\\p\\f.txt", "f.txt"},
        {"/etc/passwd", "passwd"},
        {"a/..", ""},
        {"..a", "..a"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChatObjectClickHandler::safeFileName(c.first), c.second) << c.first.toStdString();
}

TEST_F(ChatObjectClickHandlerTest, CardButtonOpensTheCardOfTheMessage)
{
    ovtest::ProfileCardRecorder cards;
    TxBlockCardData card(nullptr);
    card.msgId = "card-msg";
    card.cardId = 42;
    card.cardType = 4;
    // A click elsewhere on the card still counts as handled but opens nothing; the view button's
    // id is what opens it.
    EXPECT_TRUE(handler.handleClick("room", 1, 2, &card));
    EXPECT_TRUE(cards.cardMessages.empty());
    EXPECT_TRUE(handler.handleClick("room", 1, TxBlockCardData::ViewButtonId, &card));
    ASSERT_EQ(cards.cardMessages.size(), 1u);
    EXPECT_EQ(cards.cardMessages[0].msgId, "card-msg");
    EXPECT_EQ(cards.cardMessages[0].cardId, 42);
    EXPECT_EQ(cards.cardMessages[0].cardKind, 4);
    // The recorder keeps two lists. The request must arrive with its message id, in cardMessages,
    // and not in the plain list.
    EXPECT_TRUE(cards.cards.empty());
}

TEST_F(ChatObjectClickHandlerTest, OtherBlocksAreNotHandled)
{
    TxBlockData bulletin(97, nullptr);
    EXPECT_FALSE(handler.handleClick("room", 1, 1, &bulletin));
    // A click that hit no block arrives as null and must be reported as not handled without being
    // dereferenced.
    EXPECT_FALSE(handler.handleClick("room", 1, 1, nullptr));
}

} // namespace

} // namespace chat_object_click_handler_test
