// The single chat's side panel over the chat window's form, for a signed-in
// account: the peer's name, number, presence, photo, organisation rows and
// the chat-settings menu.
#include "client/conversation/PeerPanel.h"

#include "client/app/AvatarMgr.h"
#include "client/app/QtOrvanClient.h"
#include "client/app/User.h"
#include "client/contacts/OrgCardRoles.h"
#include "client/framework/BaseWnd.h"
#include "client/framework/Menu.h"
#include "client/framework/Skin.h"
#include "testing/chat/AccountStores_p.h"
#include "testing/chat/ChatAccount.h"
#include "testing/chat/EmoticonSubset.h"
#include "testing/gui/Screenshots.h"
#include "testing/gui/SignedInClient.h"
#include "testing/TempDir.h"

#include <QAction>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <tuple>

namespace peer_panel_test {

namespace {

// Runs during static initialisation, before main, so the session exists when the suite signs in
// through it.
ovtest::SignedInClient* const session = ovtest::SignedInClient::install();

const uint32_t kMe = 60311;

// The account, its seed and the organisation are shared by the suite, while SetUp gives each test
// a fresh chat form. A test puts a panel on that form and then reads the form's controls by name.
class PeerPanelTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ovtest::initEmoticonSubset();
        Skin::instance(true)->init();
        ASSERT_TRUE(account.signIn(*session, "13600006311", kMe, "周明"));
        seed = account.seedStandard();
        // This member joins the organisation below together with the user. seed.peer is not added
        // to it, which gives the tests one peer with an organisation and one without.
        colleague = seed.members[2];
        ovtest::SeedOrg org;
        org.orgid = 310;
        org.rootGroup = 3100;
        org.name = "星河科技";
        // A braced list in a range-for needs elements of one type; the unsigned suffixes keep both
        // tuples alike and fit the unsigned ids they are stored in.
        for (const auto& [mid, uid, name] : {std::make_tuple(31001u, kMe, "周明"),
                                             std::make_tuple(31002u, colleague, "刘洋")}) {
            ovtest::SeedMember member;
            member.mid = mid;
            member.uid = uid;
            member.name = name;
            org.members.push_back(member);
        }
        account.addOrganisation(org);
    }
    static void TearDownTestSuite()
    {
        // Holds the user object until the function ends, so it is deleted only after the sign-out.
        std::unique_ptr<User> gone(User::instance(false));
        session->signOut();
    }
    void SetUp() override
    {
        // Replaces the window of an earlier call, so a test may call SetUp again to start over
        // with an untouched form.
        wnd.reset(new BaseWnd);
        wnd->loadDescription(QStringLiteral(":/wnd/chat.xml"), false);
        ASSERT_NE(wnd->form(), nullptr);
    }
    // The tests never delete the panel themselves. For a second peer they either put another panel
    // on the same form or call SetUp first.
    PeerPanel* panelFor(uint32_t peer) { return new PeerPanel(wnd->form(), peer); }
    template <typename T>
    T* control(const char* name)
    {
        T* found = wnd->form()->findChild<T*>(QString::fromLatin1(name));
        // EXPECT_NE does not end the test: a wrong name is reported here and the null still goes
        // to the caller.
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // Renders the icon at the button's own icon size, so pictures taken from the same button can
    // be compared pixel by pixel.
    static QImage iconImage(QPushButton* button)
    {
        return button->icon().pixmap(button->iconSize()).toImage();
    }

    static ovtest::ChatAccount account;
    static ovtest::ChatAccount::Seed seed;
    static uint32_t colleague;
    std::unique_ptr<BaseWnd> wnd;
};

ovtest::ChatAccount PeerPanelTest::account;
ovtest::ChatAccount::Seed PeerPanelTest::seed;
uint32_t PeerPanelTest::colleague = 0;

TEST_F(PeerPanelTest, NameIsElidedTo85PixelsWithTheRawNameAsTipOrShownWhole)
{
    PeerPanel* panel = panelFor(seed.peer);
    auto* name = control<QPushButton>("btnMemberName");
    EXPECT_EQ(name->font().family(), QStringLiteral("微软雅黑"));

    // Qt reads a single ampersand in a button's text as the mark of a shortcut key and hides it,
    // so it has to be doubled there. The tip shows the name unchanged.
    panel->showName(QStringLiteral("A&B"), true);
    EXPECT_EQ(name->text(), QStringLiteral("A&&B")) << "the button shows one \"&\"";
    EXPECT_EQ(name->toolTip(), QStringLiteral("A&B"));

    const QString longName = QStringLiteral("欧阳娜娜娜娜娜娜娜娜娜娜娜娜");
    panel->showName(longName, true);
    EXPECT_TRUE(name->text().endsWith(QChar(0x2026))) << name->text().toStdString();
    // Measured in the button's own font, with the ellipsis counted in the 85 pixels.
    EXPECT_LE(QFontMetrics(name->font()).horizontalAdvance(name->text()), 85);
    EXPECT_EQ(name->toolTip(), longName);

    panel->showName(QStringLiteral("新名字新名字新名字新名字新名字"), false);
    EXPECT_EQ(name->text(), QStringLiteral("新名字新名字新名字新名字新名字"));
    EXPECT_EQ(name->toolTip(), longName) << "a name change leaves the tip";
    // A name shown whole is not cut, so the button has to be at least as wide as its text.
    EXPECT_GE(name->width(), QFontMetrics(name->font()).horizontalAdvance(name->text()));
}

TEST_F(PeerPanelTest, TheFirstMobileNumberStays)
{
    PeerPanel* panel = panelFor(seed.peer);
    auto* mobile = control<QLineEdit>("edit_Mobile");
    EXPECT_TRUE(mobile->isReadOnly());
    // An empty number does not count as the first one: the number that follows is still taken, and
    // only the one after that is ignored.
    panel->showMobile(QString());
    EXPECT_TRUE(mobile->text().isEmpty());
    panel->showMobile(QStringLiteral("13912345678"));
    EXPECT_EQ(mobile->text(), QStringLiteral("13912345678"));
    // With the cursor at the start, a number longer than the field would show its beginning.
    EXPECT_EQ(mobile->cursorPosition(), 0);
    panel->showMobile(QStringLiteral("13800000000"));
    EXPECT_EQ(mobile->text(), QStringLiteral("13912345678"));
}

TEST_F(PeerPanelTest, PresenceShowsPcBeforePhoneElseOffline)
{
    PeerPanel* panel = panelFor(seed.peer);
    auto* label = control<QLabel>("label_online");
    // All four combinations: the phone matters only when the PC is off, and only the last case
    // turns the colour from green to grey.
    const struct {
        bool pc, phone;
        const char* text;
        const char* style;
    } cases[] = {
        {true, true, "在线", "color:#50CA4F"},
        {true, false, "在线", "color:#50CA4F"},
        {false, true, "手机在线", "color:#50CA4F"},
        {false, false, "离线", "color:#737373"},
    };
    // One panel goes through the cases in turn, so each call must replace both the text and the
    // style left by the one before.
    for (const auto& c : cases) {
        panel->showPresence(c.pc, c.phone);
        EXPECT_EQ(label->text(), QString::fromUtf8(c.text)) << c.pc << c.phone;
        EXPECT_EQ(label->styleSheet(), QString::fromLatin1(c.style)) << c.pc << c.phone;
    }
}

TEST_F(PeerPanelTest, PhotoFileElseTheBuiltInPerson)
{
    PeerPanel* withPhoto = panelFor(seed.peer);
    auto* avatar = control<QPushButton>("btnAvatar");
    EXPECT_EQ(avatar->size(), QSize(116, 116));
    withPhoto->showPhoto();
    const QImage photo = iconImage(avatar);
    ASSERT_FALSE(photo.isNull());
    // Comparing only the middle pixel identifies the photo by its colour, whatever scaling does
    // near the edges.
    EXPECT_EQ(photo.pixelColor(photo.width() / 2, photo.height() / 2), QColor("#e57373"));

    // A text file where the photo should be is no picture.
    const uint32_t stranger = kMe + 90;
    // The file exists but cannot be decoded, so the fallback is tested for an unreadable picture
    // and not for a missing one.
    ovtest::writeFile(ovtest::accountPhotoPath(*QtOrvanClient::instance(), stranger), "not a picture");
    // The second panel works on the same form, so avatar still points to the button it fills.
    PeerPanel* without = panelFor(stranger);
    without->showPhoto();
    // Builds the expected icon from the built-in picture. The pixels match only if the panel
    // scales the same way, keeping the aspect ratio and smoothing.
    const QImage builtin = AvatarMgr::instance(true)
                               ->builtinAvatar(AvatarMgr::Person, QSize())
                               .scaled(avatar->iconSize(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // QImage's comparison also fails on differing formats, so both sides are converted to the same
    // one first.
    EXPECT_EQ(iconImage(avatar).convertToFormat(QImage::Format_ARGB32),
              builtin.convertToFormat(QImage::Format_ARGB32));
}

TEST_F(PeerPanelTest, MenuUpdatesWithoutAnnouncingTheCheck)
{
    PeerPanel* panel = panelFor(seed.peer);
    EXPECT_EQ(control<QPushButton>("btnChatSet")->menu(), panel->chatSetMenu());
    const QList<QAction*> actions = panel->chatSetMenu()->actions();
    ASSERT_EQ(actions.size(), 2);
    EXPECT_EQ(actions[0]->text(), QStringLiteral("创建群聊"));
    EXPECT_EQ(actions[1]->text(), QStringLiteral("消息免打扰"));
    EXPECT_TRUE(actions[1]->isCheckable());

    // Attached before the updates. QAction announces a changed check by itself, so the panel has
    // to keep it silent; otherwise refreshing the menu would look like the user switching the
    // setting.
    QSignalSpy toggled(panel->noDisturbAction(), &QAction::toggled);
    // The two arguments are independent: the first enables both entries, the second sets the
    // check, so an entry can be disabled and checked at once.
    panel->updateChatSetMenu(false, true);
    EXPECT_FALSE(actions[0]->isEnabled());
    EXPECT_FALSE(actions[1]->isEnabled());
    EXPECT_TRUE(actions[1]->isChecked());
    panel->updateChatSetMenu(true, false);
    EXPECT_TRUE(actions[0]->isEnabled());
    EXPECT_TRUE(actions[1]->isEnabled());
    EXPECT_FALSE(actions[1]->isChecked());
    EXPECT_EQ(toggled.count(), 0);
}

TEST_F(PeerPanelTest, AColleagueShowsHisOrganisationAndAFriendWithoutOneNone)
{
    // Creating the panel is enough to fill the organisation rows; no show call is needed.
    panelFor(colleague);
    auto* tree = control<QTreeWidget>("treeWidget");
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    EXPECT_EQ(tree->topLevelItem(0)->data(0, orgcard::OrgIdRole).toUInt(), 310u);
    EXPECT_FALSE(tree->topLevelItem(0)->data(0, orgcard::FullRole).toBool()) << "compact rows";

    // Starts over with a fresh form, so the colleague's row cannot be left in the tree that is
    // counted next.
    SetUp();
    panelFor(seed.peer);
    EXPECT_EQ(control<QTreeWidget>("treeWidget")->topLevelItemCount(), 0);
}

TEST_F(PeerPanelTest, LooksFinishedInTheChatWindow)
{
    PeerPanel* panel = panelFor(colleague);
    panel->showName(QStringLiteral("刘洋"), true);
    panel->showMobile(QStringLiteral("13912345678"));
    panel->showPresence(true, false);
    panel->showPhoto();
    wnd->resize(700, 560);
    // isVisible is true only when the parents are shown too, so the window has to be shown before
    // the check below.
    wnd->show();
    const QImage shot = wnd->grab().toImage();
    EXPECT_FALSE(ovtest::saveScreenshot(shot, QStringLiteral("PeerPanel")).isEmpty());
    EXPECT_TRUE(control<QWidget>("userInfoWnd")->isVisible());
    EXPECT_EQ(control<QWidget>("userInfoWnd")->width(), 180);
}

} // namespace

} // namespace peer_panel_test
