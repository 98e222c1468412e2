// Other people's texts through the real windows. The development stack's
// hostile seed gives each hostile text a user (10061 on) who carries it as
// name, position, signature, department, group room, messages and works, and
// the organisation a hostile name; the bulletin of each row is published as
// another client could write it (title, body and attachment name lying
// about being plain). Every window that shows them opens, shows the text as
// it stands, renders no outside markup and names no picture outside the
// program and its picture folders; a picture file that the bulletins name is
// watched, and nothing opens it.
#include "client/app/AppMainFrame.h"
#include "client/app/ChatOpeners.h"
#include "client/app/MainWnd.h"
#include "client/app/ProfileCards.h"
#include "client/chat/AttachmentObj.h"
#include "client/chat/DownAttachmentWnd.h"
#include "client/contacts/RoomMemb.h"
#include "client/conversation/BulletinDetailWnd.h"
#include "client/conversation/GroupChatWnd.h"
#include "client/dialogs/CardOpeners.h"
#include "client/dialogs/OrgCard.h"
#include "client/dialogs/PersonalCard.h"
#include "client/framework/MsgBox.h"
#include "client/framework/MsgBoxAnswerer.h"
#include "client/framework/Skin.h"
#include "client/litework/lists/LwRemindBox.h"
#include "client/litework/reader/LwReadWnd.h"
#include "client/pickers/MsgMgrWnd.h"
#include "client/pickers/tests/PickerTestKit.h"
#include "core/messaging/BulletinMsgDetail.h"
#include "core/messaging/IMBusinessMngr.h"
#include "testing/HostileTexts.h"
#include "testing/TempDir.h"
#include "testing/TestSelection.h"
#include "testing/gui/ModalDriver.h"
#include "testing/gui/MouseInput.h"
#include "testing/gui/Screenshots.h"
#include "testing/gui/ShownText.h"
#include "testing/gui/TopLevels.h"
#include "testing/gui/Waits.h"

#include <QImage>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

namespace hostile_peer_test {

namespace {

using ovtest::ContactsFixture;

ContactsFixture* const contacts = ContactsFixture::install(true);
const bool g_factory = ovtest::isSelectedFile(__FILE__) && [] {
    AppMainFrame::setMainWndFactory([]() -> MainWnd* { return new MainWnd(); });
    return true;
}();

// Round trips through the development stack under a loaded machine.
const int kWaitMs = 30000;

// Any opening of a file in the folder, by anyone (inotify).
class OpenWatch {
public:
    explicit OpenWatch(const std::string& folder)
        : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)),
          m_watch(inotify_add_watch(m_fd, folder.c_str(), IN_OPEN))
    {}
    ~OpenWatch() { ::close(m_fd); }
    bool ready() const { return m_fd >= 0 && m_watch >= 0; }
    bool opened() const
    {
        char events[4096];
        return ::read(m_fd, events, sizeof events) > 0;
    }

private:
    int m_fd;
    int m_watch;
};

struct Hostile {
    QString text;
    uint32_t uid;
    uint32_t group;
    std::string node;
    int64_t workId;
    int workKind;
};

// The signed-in user's main window, and the picture file that outside texts
// name, watched; made once for the program.
class HostileFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (main)
            return;
        Skin::instance(true)->init();
        ovtest::prepareSignedInUser();
        main = AppMainFrame::instance(true)->openMainWnd();
        ASSERT_NE(main, nullptr);
        bait = std::make_unique<ovtest::TempDir>();
        QImage(8, 8, QImage::Format_RGB32).save(QString::fromStdString(bait->file("bait.png")));
        watch = std::make_unique<OpenWatch>(bait->path());
        ASSERT_TRUE(watch->ready());
    }
    void TearDown() override
    {
        EXPECT_FALSE(watch->opened()) << "a file that outside text names was opened";
        for (QWidget* wnd : QApplication::topLevelWidgets())
            if (wnd != main && wnd->isVisible() && !wnd->inherits("QMenu"))
                wnd->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    static MainWnd* main;
    static std::unique_ptr<ovtest::TempDir> bait;
    static std::unique_ptr<OpenWatch> watch;
};

MainWnd* HostileFixture::main = nullptr;
std::unique_ptr<ovtest::TempDir> HostileFixture::bait;
std::unique_ptr<OpenWatch> HostileFixture::watch;

class HostilePeerTest : public HostileFixture, public ::testing::WithParamInterface<int> {
protected:
    static Hostile hostile()
    {
        const int n = GetParam() + 1;
        return Hostile{QString::fromUtf8(ovtest::kHostileTexts[GetParam()].text),
                       10060u + n,
                       1060u + n,
                       "hostile" + std::to_string(n),
                       9060 + n,
                       n % 3};
    }
    // The window shows the text as it stands and gets nothing wrong with it.
    static void expectLiteral(QWidget* wnd, const QString& text)
    {
        ASSERT_NE(wnd, nullptr);
        EXPECT_TRUE(ovtest::waitUntil([&] { return ovtest::showsLiterally(wnd, text); }, kWaitMs))
            << wnd->metaObject()->className() << " never shows " << text.toStdString();
        EXPECT_EQ("", ovtest::outsideTextFaults(wnd, text).join('\n').toStdString())
            << wnd->metaObject()->className();
        ovtest::saveScreenshot(wnd->grab().toImage(),
                               QStringLiteral("hostile-%1-%2")
                                   .arg(QLatin1String(wnd->metaObject()->className()),
                                        QLatin1String(ovtest::kHostileTexts[GetParam()].name)));
    }
    // The bulletin another client would write with the text everywhere.
    static std::string publishBulletin(const QString& text)
    {
        const std::string t = text.toStdString();
        const std::string picture = "<img src=\"file://" + bait->file("bait.png") + "\">";
        Orvan::BulletinMsgDetail bulletin;
        bulletin.groupname = t;
        bulletin.title = t;
        bulletin.text = t;
        bulletin.html = "<body><div id=\"title_div\"><h1 id=\"title\">" + t + "</h1></div><p>" + t + picture +
                        "</p><table background=\"" + bait->file("bait.png") +
                        "\"><tr><td>x</td></tr></table></body>";
        Orvan::FileInfo file;
        file.file_name = t;
        file.file_size = 2048;
        file.url = "http://127.0.0.1:1/files/a";
        bulletin.files = {file};
        IMBusinessMngr* im = QtOrvanClient::instance()->IMMngr();
        const std::string msgId = im->SendBulletinHtml(ContactsFixture::kRootGroup, bulletin).first;
        Orvan::RoomMsg stored;
        EXPECT_TRUE(ovtest::waitUntil([&] { return im->GetRoomMsg(msgId, stored); }, kWaitMs));
        return msgId;
    }
};

// Each tab as the user opens it: sessions, organisation tree, friend tree and
// the work page.
TEST_P(HostilePeerTest, mainWindowSessionsTreesAndWorks)
{
    const QString org = QString::fromUtf8(ovtest::kHostileTexts[0].text) + QStringLiteral("星河科技有限公司");
    for (const char* tab : {"tabSession", "tabOrg", "tabFriend", "tabbtnLitework"}) {
        SCOPED_TRACE(tab);
        QTest::mouseClick(main->findChild<QPushButton*>(QLatin1String(tab)), Qt::LeftButton);
        expectLiteral(main, hostile().text);
        if (std::string(tab) == "tabOrg")
            expectLiteral(main, org);
    }
}

TEST_P(HostilePeerTest, cards)
{
    openPersonalCard(hostile().uid, 0, 0);
    expectLiteral(ovtest::shownTopLevel<PersonalCard>(), hostile().text);
    openGrpCard(hostile().group, hostile().text);
    expectLiteral(ovtest::shownTopLevel<GrpCard>(), hostile().text);
    const QString org = QString::fromUtf8(ovtest::kHostileTexts[0].text) + QStringLiteral("星河科技有限公司");
    openOrgCard(ContactsFixture::kRootGroup, org);
    expectLiteral(ovtest::shownTopLevel<OrgCard>(), org);
}

TEST_P(HostilePeerTest, chatAndHistory)
{
    openSingleChat(hostile().uid);
    expectLiteral(chatWndOfRoom(ContactsFixture::singleChat(hostile().uid)), hostile().text);
    MsgMgrWnd::openAtRoom(Orvan::ROOM_TYPE_CHAT, ContactsFixture::singleChat(hostile().uid));
    expectLiteral(MsgMgrWnd::instance(false), hostile().text);
}

TEST_P(HostilePeerTest, groupChatAndItsRemovalQuestion)
{
    const std::string room = ContactsFixture::groupRoom(hostile().node);
    openGroupChat(room, hostile().text, 1);
    auto* wnd = qobject_cast<GroupChatWnd*>(chatWndOfRoom(room));
    expectLiteral(wnd, hostile().text);
    auto* list = wnd->findChild<QListView*>(QStringLiteral("listMember"));
    ASSERT_TRUE(ovtest::waitUntil([&] { return list->model()->rowCount() >= 4; }, kWaitMs));
    QModelIndex row;
    for (int i = 0; i < list->model()->rowCount(); ++i)
        if (list->model()->index(i, 0).data().value<RoomMemb*>()->uid == hostile().uid)
            row = list->model()->index(i, 0);
    ASSERT_TRUE(row.isValid());
    ASSERT_TRUE(ovtest::waitExposed(wnd));
    auto* remove = wnd->findChild<QPushButton*>(QStringLiteral("btnDelListMemb"));
    ASSERT_NE(remove, nullptr);
    // The mouse finds the window where the main window is not.
    wnd->move(main->frameGeometry().topRight() + QPoint(40, 0));
    // The remove button shows over the row under the mouse, which comes from
    // elsewhere (the last row's test left it where this row is).
    ASSERT_TRUE(ovtest::waitUntil([&] {
        ovtest::hoverAt(wnd, QPoint(1, 1));
        ovtest::hoverAt(wnd, list->viewport()->mapTo(wnd, list->visualRect(row).center()));
        return remove->isVisibleTo(wnd);
    }));
    // The real box: its text shows the name as it stands; cancelled.
    MsgBoxAnswerer::instance().suspend(true);
    QString shown;
    {
        ovtest::ModalDriver driver(ovtest::ModalDriver::modal, [&](QWidget* modal) {
            shown = ovtest::shownText(modal->findChild<QLabel*>(QStringLiteral("text")));
            ovtest::clickOn(modal->findChild<QPushButton*>(QStringLiteral("btnCancel")));
        });
        ovtest::clickOn(remove);
    }
    MsgBoxAnswerer::instance().suspend(false);
    EXPECT_TRUE(shown.contains(hostile().text)) << shown.toStdString();
}

TEST_P(HostilePeerTest, bulletinDetail)
{
    const std::string msgId = publishBulletin(hostile().text);
    ASSERT_TRUE(openBulletinDetail(0, hostile().text, msgId));
    auto* wnd = ovtest::shownTopLevel<BulletinDetailWnd>();
    expectLiteral(wnd, hostile().text);
    ASSERT_TRUE(wnd->attachmentList());
    ASSERT_EQ(1u, wnd->attachmentList()->cards().size());
    AttachmentObj* card = wnd->attachmentList()->cards().front();
    // The list paints its cards, which keep their whole text as tool tip.
    wnd->attachmentList()->grab();
    EXPECT_TRUE(ovtest::shownToolTip(card).contains(hostile().text)) << card->toolTip().toStdString();
}

TEST_P(HostilePeerTest, workReaderAndRemindBox)
{
    LwReadWnd* reader = LwReadWnd::instance(true);
    reader->openWork(hostile().workKind, hostile().workId);
    expectLiteral(reader, hostile().text);
    LwRemindBox box(nullptr, QStringLiteral("您有一个任务即将到期"), hostile().text,
                    QStringLiteral("2024.1.1"));
    expectLiteral(&box, hostile().text);
}

INSTANTIATE_TEST_SUITE_P(Texts, HostilePeerTest, ::testing::Range(0, 5), [](const auto& info) {
    return std::string(ovtest::kHostileTexts[info.param].name);
});

TEST_F(HostileFixture, aWorkBodyOfTenThousandUnclosedPictureTagsOpens)
{
    LwReadWnd* reader = LwReadWnd::instance(true);
    reader->openWork(0, 9070);
    // Ten thousand tags laid out: a loaded machine takes its time.
    ASSERT_TRUE(ovtest::waitUntil(
        [&] { return ovtest::showsLiterally(reader, QStringLiteral("很长的正文")); }, 4 * kWaitMs));
    EXPECT_EQ("", ovtest::outsideTextFaults(reader, QStringLiteral("<img id=")).join('\n').toStdString());
    reader->close();
}

} // namespace

} // namespace hostile_peer_test
