// Adding a friend on the development stack: the organisation tree of the
// user's organisations (the stack's own and the test organisations, with
// members who have not joined or have no account), the chosen member's
// details as the management server gives them, and the mobile page's check
// and lookup.
#include "client/dialogs/AddFriendWnd.h"

#include "client/app/User.h"
#include "client/contacts/tests/OrgTestData.h"
#include "client/dialogs/CardWndRegistry.h"
#include "client/dialogs/RosterRequestWnd.h"
#include "client/framework/InputTipWnd.h"
#include "client/framework/MsgBoxAnswerer.h"
#include "client/framework/Skin.h"
#include "core/client/UserMngr.h"
#include "testing/cms/HeldCmsReply.h"
#include "testing/devserver/DevServer.h"
#include "testing/gui/ModalDriver.h"
#include "testing/gui/MouseInput.h"
#include "testing/gui/Screenshots.h"
#include "testing/gui/Waits.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace add_friend_wnd_test {

namespace {

// The management server's user look-up by mobile number.
constexpr int kUserType = 11000;
// Used with kUserType to pick out the one reply that the stalled-server test holds back.
constexpr int kUidByMobile = 602;

using ovtest::ContactsFixture;
using ovtest::OrgTestData;

// Installed during static initialisation, before gtest runs the suite's setup, which already needs
// the signed-in client.
ContactsFixture* const contacts = ContactsFixture::install();

class AddFriendWndTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        Skin::instance(true)->init();
        User::instance(true)->init();
        QtOrvanClient* client = QtOrvanClient::instance();
        // The friend list arrives from the server later, so the setup waits until it has entries.
        // The tests on the friend mark and on the request page need the client to know its
        // friends.
        client->UsrMngr()->UpdateFriendList();
        ASSERT_TRUE(ovtest::waitUntil([client] { return !client->UsrMngr()->GetFriendList().empty(); }));
        OrgTestData::makeModel();
    }
    void SetUp() override
    {
        // The answerer is shared by all tests, and some wait for exactly one recorded question;
        // leftovers from an earlier test would break that count.
        MsgBoxAnswerer::instance().clear();
        wnd = AddFriendWnd::instance(true);
        wnd->show();
        tree = wnd->findChild<QTreeWidget*>("treeOrg");
    }
    void TearDown() override
    {
        // Closing deletes the window later, not at once. Waiting for the guarded pointer to become
        // null makes sure the next SetUp gets a new window instead of the one that is closing.
        QPointer<AddFriendWnd> gone(wnd);
        wnd->close();
        EXPECT_TRUE(ovtest::waitUntil([&] { return gone.isNull(); }));
        EXPECT_EQ(nullptr, AddFriendWnd::instance(false));
    }

    template <typename T> T* child(const char* name) const { return wnd->findChild<T*>(name); }
    // Lists the direct children in row order, without going into deeper groups; the tests join the
    // names with "|" to compare content and order in one step.
    static QStringList names(const QTreeWidgetItem* parent)
    {
        QStringList texts;
        for (int i = 0; i < parent->childCount(); ++i)
            texts << parent->child(i)->data(0, AddFriendWnd::NameRole).toString();
        return texts;
    }
    // The child row of the group row by id (a member by user id).
    static QTreeWidgetItem* row(QTreeWidgetItem* parent, uint32_t id, bool group)
    {
        for (int i = 0; i < parent->childCount(); ++i) {
            QTreeWidgetItem* item = parent->child(i);
            // Group and member rows keep their ids in the same role, so the number alone does not
            // identify a row; the kind has to match too.
            if (item->data(0, AddFriendWnd::IdRole).toUInt() == id &&
                item->data(0, AddFriendWnd::GroupRole).toBool() == group)
                return item;
        }
        return nullptr;
    }
    // Finds an organisation by its group id, or null. No check of the kind is made here, unlike in
    // row().
    QTreeWidgetItem* topRow(uint32_t groupId) const
    {
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            if (tree->topLevelItem(i)->data(0, AddFriendWnd::IdRole).toUInt() == groupId)
                return tree->topLevelItem(i);
        return nullptr;
    }
    // Sends only the signal of a click and leaves the current item as it is. Tests that need a
    // member's details therefore call setCurrentItem instead.
    void click(QTreeWidgetItem* item) { emit tree->itemClicked(item, 0); }
    // The mobile number arrives from the management server after the row was chosen.
    bool mobileShows(const QString& number) const
    {
        return ovtest::waitFor([&] { return child<QLineEdit>("textMobile")->text() == number; }, 10000);
    }
    // Opens the group rows along the path and gives the last one.
    QTreeWidgetItem* open(std::initializer_list<uint32_t> path)
    {
        // Null stands for the top of the tree: the first id is looked up among the organisations,
        // each later one among the children of the row before. For {kBig, kOrder} that is
        // topRow(kBig), then row(big, kOrder, true).
        QTreeWidgetItem* item = nullptr;
        for (uint32_t id : path) {
            item = item ? row(item, id, true) : topRow(id);
            EXPECT_TRUE(item) << id;
            if (!item)
                return nullptr;
            // A click toggles the row, so one that is already open must not be clicked again. A
            // closed one must be opened before the next step, since its children are loaded by the
            // click.
            if (!item->isExpanded())
                click(item);
        }
        return item;
    }

    AddFriendWnd* wnd = nullptr;
    QTreeWidget* tree = nullptr;
};

TEST_F(AddFriendWndTest, organisationRowsLoadOnClickAndListJoinedMembersWithAnAccount)
{
    EXPECT_EQ(wnd->windowTitle(), "添加好友");
    QStringList organisations;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        organisations << tree->topLevelItem(i)->data(0, AddFriendWnd::NameRole).toString();
    EXPECT_EQ(organisations.join("|").toStdString(), "千人集团|五百集团|星河科技有限公司|远山科技|云帆咨询");
    // With nothing chosen yet there is already a picture, the add button is disabled and the first
    // info page is shown.
    EXPECT_FALSE(child<QLabel>("labelAvatar")->pixmap(Qt::ReturnByValue).isNull());
    EXPECT_FALSE(child<QPushButton>("btnIsFriend")->isVisibleTo(wnd));
    EXPECT_FALSE(child<QPushButton>("btnAddOrgMemb")->isEnabled());
    EXPECT_EQ(child<QStackedWidget>("stackedInfo")->currentIndex(), 0);

    QTreeWidgetItem* big = topRow(OrgTestData::kBig);
    ASSERT_TRUE(big);
    // The children are compared right after the click without any wait, so this test also requires
    // that the rows are filled before the click returns.
    click(big);
    EXPECT_TRUE(big->isExpanded());
    EXPECT_EQ(names(big).join("|").toStdString(), "二人组|九百部|排序组|千人部|张伟");
    EXPECT_TRUE(big->child(0)->data(0, AddFriendWnd::GroupRole).toBool());
    // Remembers the row object itself, not its text: a second reading would build new rows with
    // the same names, which comparing names could not reveal.
    const QTreeWidgetItem* first = big->child(0);
    click(big);
    EXPECT_FALSE(big->isExpanded());
    EXPECT_EQ(big->child(0), first); // not read again
    // Members who have not joined (白杨帆) or have no account (阿新) are left out.
    QTreeWidgetItem* order = open({OrgTestData::kBig, OrgTestData::kOrder});
    ASSERT_TRUE(order);
    EXPECT_EQ(names(order).join("|").toStdString(), "李娜|王磊|郑刘洋");
    EXPECT_EQ(order->child(0)->data(0, AddFriendWnd::AvatarRole).value<QPixmap>().size(), QSize(26, 26));
    // A member row only changes the selection.
    click(order->child(0));
    // A click on a member must not load children below it as a click on a group does.
    EXPECT_EQ(order->child(0)->childCount(), 0);
    ovtest::saveScreenshot(wnd->grab().toImage(), "add-friend-org");
}

TEST_F(AddFriendWndTest, chosenMemberShowsHisDetailsAndAFriendTheMark)
{
    QTreeWidgetItem* office = open({ContactsFixture::kRootGroup, 1001});
    ASSERT_TRUE(office);
    QTreeWidgetItem* yangFan = row(office, ContactsFixture::kYangFan, false);
    ASSERT_TRUE(yangFan);
    // Making the row current fills in the name at once, but the mobile number only comes with the
    // server's reply. That is why the name is compared directly and the number through
    // mobileShows().
    tree->setCurrentItem(yangFan);
    EXPECT_EQ(child<QStackedWidget>("stackedInfo")->currentIndex(), 1);
    EXPECT_EQ(child<QLabel>("labelName")->text(), "杨帆");
    EXPECT_TRUE(mobileShows("13912340006"));
    auto* add = child<QPushButton>("btnAddOrgMemb");
    EXPECT_TRUE(add->isVisibleTo(wnd) && add->isEnabled());
    EXPECT_FALSE(child<QPushButton>("btnIsFriend")->isVisibleTo(wnd));
    ovtest::saveScreenshot(wnd->grab().toImage(), "add-friend-member");

    ovtest::clickOn(add);
    auto* registry = CardWndRegistry::instance(CardWndRegistry::RosterRequests, false);
    ASSERT_TRUE(registry);
    // The request window is registered under the user id, so it can be found by the key of the
    // member just chosen. It is deleted directly below, so that it does not stay open for the
    // following tests.
    QPointer<QWidget> request(registry->findCardWnd(CardWndRegistry::key(ContactsFixture::kYangFan)));
    ASSERT_TRUE(request);
    EXPECT_TRUE(request->isVisible());
    delete request.data();

    QTreeWidgetItem* chen = row(office, ContactsFixture::kChenJing, false);
    ASSERT_TRUE(chen);
    // For a friend the two buttons change places: the mark appears and the add button is hidden,
    // the reverse of the member before.
    tree->setCurrentItem(chen);
    EXPECT_EQ(child<QLabel>("labelName")->text(), "陈静");
    EXPECT_TRUE(mobileShows("13912340005"));
    EXPECT_TRUE(child<QPushButton>("btnIsFriend")->isVisibleTo(wnd));
    EXPECT_FALSE(add->isVisibleTo(wnd));
    ovtest::saveScreenshot(wnd->grab().toImage(), "add-friend-is-friend");

    // The server knows no such user: the mobile number shown stays.
    QTreeWidgetItem* thousand = open({OrgTestData::kBig, OrgTestData::kThousand});
    ASSERT_TRUE(thousand);
    {
        // The hold must be in place before the selection changes, because that is what sends the
        // request. Once the request has arrived and is still unanswered, the name is already
        // shown, which proves that the window does not block on the server.
        ovtest::HeldCmsReply held(contacts->stack().cms(), 11000, 511);
        tree->setCurrentItem(thousand->child(0));
        EXPECT_EQ(child<QLabel>("labelName")->text(), "成员0");
        EXPECT_TRUE(ovtest::waitFor([&] { return held.arrived(); }, 10000));
        EXPECT_FALSE(held.answered()) << "the window did not wait for the server";
        held.release();
        EXPECT_TRUE(ovtest::waitFor([&] { return held.answered(); }, 10000));
    }
    // Handles whatever the answer has queued for this thread before the number is checked;
    // otherwise an unchanged field could merely mean that the answer was not handled yet.
    QCoreApplication::processEvents();
    // This is still the number of the member chosen before, although the name has already changed
    // to the new one.
    EXPECT_EQ(child<QLineEdit>("textMobile")->text(), "13912340005");
}

TEST_F(AddFriendWndTest, mobilePageChecksTheNumberAndOpensTheRequestOfItsUser)
{
    auto* tabs = child<QButtonGroup>("tabAddFriendGroup");
    ASSERT_TRUE(tabs);
    ovtest::clickOn(child<QPushButton>("tabAddFriendByMobile"));
    EXPECT_EQ(child<QStackedWidget>("stackedWidget")->currentIndex(), 1);
    EXPECT_TRUE(child<QPushButton>("tabAddFriendByMobile")->isChecked());
    ovtest::saveScreenshot(wnd->grab().toImage(), "add-friend-mobile");

    // Wrong numbers, the first one sent with Enter in the field.
    auto* mobile = child<QLineEdit>("editMobile");
    // The key press needs the focus in the field, and Enter there has to trigger the default
    // button, which is checked next.
    wnd->activateWindow();
    mobile->setFocus();
    EXPECT_TRUE(child<QPushButton>("btnAddMobile")->isDefault());
    bool enter = true;
    // In turn: ten digits, eleven digits that begin with 2, ten digits followed by a letter, and
    // nothing at all. Each must lead to the same tip.
    for (const char* wrong : {"1391234000", "23912340006", "1391234000a", ""}) {
        mobile->setText(wrong);
        QString tip;
        // The driver must exist before the input is sent, because the tip's text is compared
        // straight after it, without waiting.
        ovtest::ModalDriver driver(ovtest::ModalDriver::popup, [&tip](QWidget* shown) {
            EXPECT_NE(qobject_cast<InputTipWnd*>(shown), nullptr);
            // The text is taken from the labels that have one, so the test does not depend on a
            // label's name.
            for (QLabel* label : shown->findChildren<QLabel*>())
                if (!label->text().isEmpty())
                    tip = label->text();
            shown->close();
        });
        if (enter)
            QTest::keyClick(mobile, Qt::Key_Return);
        else
            ovtest::clickOn(child<QPushButton>("btnAddMobile"));
        enter = false;
        EXPECT_EQ(tip, "手机号错误，请重新输入") << wrong;
    }

    mobile->setText("13700000000"); // nobody's
    // The answer is set before the look-up starts, so that the message box finds it when it asks.
    MsgBoxAnswerer::instance().setNextAnswer(1);
    ovtest::clickOn(child<QPushButton>("btnAddMobile"));
    ASSERT_TRUE(ovtest::waitFor([] { return MsgBoxAnswerer::instance().asked().size() == 1; }, 20000));
    EXPECT_EQ(MsgBoxAnswerer::instance().asked()[0].title, "提示");
    EXPECT_FALSE(MsgBoxAnswerer::instance().asked()[0].text.isEmpty());

    // A friend's number: his request window opens on "对方和您已经是好友".
    mobile->setText("13800000002");
    std::string shown;
    // The driver has to live on after the click: the request window may open only when the server
    // has answered, which happens while waitFor runs below.
    ovtest::ModalDriver driver(ovtest::ModalDriver::modal, [&shown](QWidget* modal) {
        auto* request = qobject_cast<RosterRequestWnd*>(modal);
        ASSERT_TRUE(request);
        // Name, number and page are joined into one text, compared below as "李娜 13800000002 3".
        // Its being non-empty also tells waitFor that the window was handled.
        shown =
            (request->findChild<QLineEdit*>("textName")->text() + " " +
             request->findChild<QLineEdit*>("textMobile")->text() + " " + QString::number(request->page()))
                .toStdString();
        request->close();
    });
    ovtest::clickOn(child<QPushButton>("btnAddMobile"));
    ASSERT_TRUE(ovtest::waitFor([&shown] { return !shown.empty(); }, 20000));
    EXPECT_EQ(shown, "李娜 13800000002 3");
    // The modal request is not one of the registered windows.
    auto* registry = CardWndRegistry::instance(CardWndRegistry::RosterRequests, true);
    EXPECT_EQ(nullptr, registry->findCardWnd(CardWndRegistry::key(ContactsFixture::kLiNa)));

    ovtest::clickOn(child<QPushButton>("tabAddFriendByOrg"));
    EXPECT_EQ(child<QStackedWidget>("stackedWidget")->currentIndex(), 0);
}

// The management server holds its answer: the window goes on answering, its
// button waits, and the answer, once let go, is shown.
TEST_F(AddFriendWndTest, mobileLookUpWithTheServerStalledLeavesTheWindowAnswering)
{
    ovtest::clickOn(child<QPushButton>("tabAddFriendByMobile"));
    child<QLineEdit>("editMobile")->setText("13700000000"); // nobody's: the server is asked
    MsgBoxAnswerer::instance().setNextAnswer(1);
    {
        // The hold comes before the click, so the look-up cannot be answered before the checks
        // below are made.
        ovtest::HeldCmsReply held(contacts->stack().cms(), kUserType, kUidByMobile);
        ovtest::clickOn(child<QPushButton>("btnAddMobile"));
        // Back from the click with the answer held: a timer of the window fires.
        bool fired = false;
        // A zero timer fires only when events are being handled. Firing within 100 ms while the
        // answer is held shows that the click did not block the window's thread.
        QTimer::singleShot(0, wnd, [&fired] { fired = true; });
        EXPECT_TRUE(ovtest::waitFor([&fired] { return fired; }, 100));
        // The arrival is awaited first; without it, "not answered" would also be true of a request
        // that was never sent.
        EXPECT_TRUE(ovtest::waitFor([&] { return held.arrived(); }, 10000));
        EXPECT_FALSE(held.answered());
        EXPECT_FALSE(child<QPushButton>("btnAddMobile")->isEnabled()) << "the button waits";
        EXPECT_TRUE(MsgBoxAnswerer::instance().asked().empty());
        held.release();
        EXPECT_TRUE(ovtest::waitFor([&] { return held.answered(); }, 10000));
    }
    // Only the released answer brings up the message box, and by then the button must be enabled
    // again for another try.
    ASSERT_TRUE(ovtest::waitFor([] { return MsgBoxAnswerer::instance().asked().size() == 1; }, 20000));
    EXPECT_TRUE(child<QPushButton>("btnAddMobile")->isEnabled());
}

} // namespace

} // namespace add_friend_wnd_test
