// Personal cards of a signed-in account: own and other people's cards, the
// profile page's checks and saving as the management server sees it, and the
// membership page reached as the organisation tree reaches it.
#include "client/dialogs/PersonalCard.h"
#include "client/app/QtOrvanClient.h"
#include "client/app/User.h"
#include "client/contacts/FriendModel.h"
#include "client/contacts/ItemWidget.h"
#include "client/contacts/OrgCardRoles.h"
#include "client/contacts/OrgChat.h"
#include "client/contacts/OrgInfoAboutCard.h"
#include "client/dialogs/CardOpeners.h"
#include "client/dialogs/CardWndRegistry.h"
#include "client/framework/InputTipWnd.h"
#include "client/framework/MsgBoxAnswerer.h"
#include "client/framework/Skin.h"
#include "core/client/OrganizationMngr.h"
#include "core/client/UserMngr.h"
#include "testing/chat/ChatAccount.h"
#include "testing/chat/ChatOpenerRecorder.h"
#include "testing/chat/EmoticonSubset.h"
#include "testing/chat/OrgStore.h"
#include "testing/cms/FakeCmsServer.h"
#include "testing/gui/ModalDriver.h"
#include "testing/gui/MouseInput.h"
#include "testing/gui/Screenshots.h"
#include "testing/gui/SignedInClient.h"
#include "testing/gui/Waits.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QTextEdit>
#include <QTreeWidget>

#include <gtest/gtest.h>
#include <json/json.h>

namespace personal_card_test {

namespace {

ovtest::SignedInClient* const session = ovtest::SignedInClient::install();

// The signed-in user and the root group of the seeded organisation. Together they identify the
// user's own membership in ownMember().
const uint32_t kMe = 57501;
const uint32_t kRoot = 7000;

// The star of the friend as the core stores it (-1: no friend).
int findStoredStar(uint32_t uid)
{
    // Reads the core's list and not the FriendModel, so a test can check that the stored star and
    // the one in the tree agree.
    for (const Orvan::FriendInfo& info : QtOrvanClient::instance()->UsrMngr()->GetFriendList())
        if (info.uid == uid)
            return info.star;
    return -1;
}

// What a modal input tip said and where.
struct Tip {
    QString text;
    QWidget* anchorWindow = nullptr;
};

// Types the text into the widget as key presses carrying each character.
void type(QWidget* widget, const QString& text)
{
    // Text goes in at the cursor or replaces the selection, so a caller that wants to replace old
    // text selects or clears it first.
    widget->setFocus();
    for (const QChar ch : text) {
        // The edit widgets insert the event's text whatever the key code is, which lets Chinese
        // characters be typed without an input method. sendEvent() delivers at once, so the text
        // is in place when the function returns.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(widget, &press);
    }
}

// Whether a string of the request, or a JSON text inside one, holds the text.
bool holds(const Json::Value& value, const std::string& text)
{
    if (value.isString()) {
        const std::string s = value.asString();
        Json::Value inner;
        if (s.find(text) != std::string::npos)
            return true;
        // Only an inner object or array is searched further; a string that parses to a bare number
        // or the like ends the search here.
        return Json::Reader().parse(s, inner) && (inner.isObject() || inner.isArray()) && holds(inner, text);
    }
    // Walks the members of an object or the elements of an array. Numbers, booleans and null have
    // no children, so they fall through to false.
    for (const Json::Value& child : value)
        if (holds(child, text))
            return true;
    return false;
}

// The account, its seeded data and the organisation are set up once and shared by the tests.
// TearDown() removes the cards and the scripted answers but does not put back what a test saved,
// such as a telephone number, so a test that depends on stored values has to read or set them
// itself.
class PersonalCardTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ovtest::initEmoticonSubset();
        Skin::instance(true)->init();
        ASSERT_TRUE(account.signIn(*session, "13600005705", kMe, "周明"));
        // The seed holds the ids that the tests use: peer is a friend of the user, members[2] is
        // not, and single is the chat that the card messages are put in.
        seed = account.seedStandard();
        ovtest::SeedOrg org;
        org.orgid = 7;
        org.rootGroup = kRoot;
        org.name = "星河科技有限公司";
        std::vector<std::pair<std::string, std::string>> custom;
        // Makes 字段1/内容1 up to 字段7/内容7. The membership page has room for five pairs, so two remain
        // that only the saved data can show.
        for (int i = 1; i <= 7; ++i)
            custom.emplace_back("字段" + std::to_string(i), "内容" + std::to_string(i));
        org.members.push_back({700, kMe, "周明", false, custom, "周明"});
        account.addOrganisation(org);
    }
    static void TearDownTestSuite()
    {
        // Takes over the User singleton. The pointer goes out of scope at the end of the function,
        // so the User is destroyed after signOut(), not before it.
        std::unique_ptr<User> gone(User::instance(false));
        session->signOut();
    }
    void TearDown() override
    {
        // Cards are collected first and deleted afterwards. Deleting one may take another with it;
        // its QPointer is then null, and deleting null does nothing.
        std::vector<QPointer<QWidget>> cards;
        for (QWidget* wnd : QApplication::topLevelWidgets()) {
            if (qobject_cast<BaseCardWnd*>(wnd))
                cards.emplace_back(wnd);
        }
        // Deleted, not closed: closing a card with unsaved changes would ask whether to save them.
        for (const QPointer<QWidget>& card : cards)
            delete card.data();
        // The tests expect asked() to hold exactly one question, so questions and unused answers
        // must not carry over to the next test.
        MsgBoxAnswerer::instance().clear();
    }

    static PersonalCard* open(uint32_t uid)
    {
        // Opens the card with no group and no membership id, by the uid alone. The registry then
        // finds the card under the key of that uid.
        openPersonalCard(uid, 0, 0);
        auto* registry = CardWndRegistry::instance(CardWndRegistry::PersonalCards, false);
        auto* card = qobject_cast<PersonalCard*>(registry->findCardWnd(CardWndRegistry::key(uid)));
        // Waits for the layout to settle, so that clicks and screenshots meet the final positions.
        EXPECT_TRUE(ovtest::waitFor([card] { return card->size() == card->sizeHint(); }, 5000));
        return card;
    }
    template <typename T> static T* child(QWidget* wnd, const char* name) { return wnd->findChild<T*>(name); }
    // The button, scrolled into view when it lies in the membership page.
    static QPushButton* button(QWidget* wnd, const char* name)
    {
        auto* found = child<QPushButton>(wnd, name);
        // The membership page scrolls, and a click on a button outside the visible part would miss
        // it. Buttons outside that scroll area are returned as they are.
        if (auto* area = child<QScrollArea>(wnd, "scrollOrgInfo"); area && area->isAncestorOf(found))
            area->ensureWidgetVisible(found);
        return found;
    }
    // Clicks the button and records the input tip it raises.
    static Tip clickExpectingTip(QPushButton* target)
    {
        // The driver must exist before the click. The tip is modal, so clickOn() comes back only
        // after the callback has read the tip and closed it, and the text is complete without a
        // further wait.
        Tip tip;
        ovtest::ModalDriver driver(ovtest::ModalDriver::popup, [&tip](QWidget* shown) {
            EXPECT_NE(qobject_cast<InputTipWnd*>(shown), nullptr);
            for (QLabel* label : shown->findChildren<QLabel*>()) {
                // If several labels carry text, the last one found is kept.
                if (!label->text().isEmpty())
                    tip.text = label->text();
            }
            // Without this the click would stay inside the modal tip.
            shown->close();
        });
        ovtest::clickOn(target);
        return tip;
    }
    static QString valueOf(const ItemWidget& detail)
    {
        // An editable detail gives the text of its field, a read-only one the tooltip of its
        // label, and one with neither an empty string.
        if (detail.valueEdit())
            return detail.valueEdit()->text();
        return detail.valueLabel() ? detail.valueLabel()->toolTip() : QString();
    }
    // The card of a card message as a chat opens it.
    static PersonalCard* openCardMessage(const Orvan::RoomMsg& message, int kind)
    {
        // The text of a card message is the number of its card; stoi() throws if it is anything
        // else.
        const int cardId = std::stoi(message.text);
        openCardMsgProfile(message.id, cardId, kind);
        auto* registry = CardWndRegistry::instance(CardWndRegistry::PersonalCards, false);
        // These cards are registered under the card's number, not the person's uid, so opening the
        // same message twice finds the same card.
        return qobject_cast<PersonalCard*>(registry->findCardWnd(CardWndRegistry::key(uint64_t(cardId))));
    }
    // The rows under the card's first organisation row: "path:" and the
    // names from the group up, or a detail's caption and value.
    static QStringList orgRows(PersonalCard* card)
    {
        auto* tree = child<QTreeWidget>(card, "treeOrgInfo");
        QStringList rows;
        QTreeWidgetItem* top = tree->topLevelItem(0);
        // A tree without an organisation row gives an empty list. A row whose widget is neither a
        // path nor a detail is left out.
        for (int i = 0; top && i < top->childCount(); ++i) {
            QWidget* widget = tree->itemWidget(top->child(i), 0);
            if (auto* path = qobject_cast<orgChat*>(widget))
                rows << "path:" + path->path().join("/");
            else if (auto* detail = qobject_cast<ItemWidget*>(widget))
                rows << detail->caption()->text() + valueOf(*detail);
        }
        return rows;
    }
    static Orvan::MemberInfo ownMember()
    {
        OrganizationMngr* orgs = QtOrvanClient::instance()->OrgMngr();
        Orvan::MemberInfo member;
        // Fills a copy from the core on each call. A test can change the result without touching
        // the stored membership, and has to call again after a save to see the new values.
        orgs->GetMemberInfo(orgs->GetMemberId(kRoot, kMe), member);
        return member;
    }

    static ovtest::ChatAccount account;
    static ovtest::ChatAccount::Seed seed;
};

ovtest::ChatAccount PersonalCardTest::account;
ovtest::ChatAccount::Seed PersonalCardTest::seed;

TEST_F(PersonalCardTest, ownFriendAndStrangerCardsShowTheirButtons)
{
    PersonalCard* own = open(kMe);
    EXPECT_EQ(own->windowTitle(), "我的名片");
    EXPECT_TRUE(button(own, "btnEdit")->isVisible());
    EXPECT_TRUE(button(own, "btnAvatar")->isEnabled());
    EXPECT_FALSE(button(own, "btnAddFriend")->isVisible());
    ovtest::saveScreenshot(own->grab().toImage(), "personal-card-own");

    PersonalCard* peer = open(seed.peer);
    EXPECT_EQ(peer->windowTitle(), "李娜的名片");
    EXPECT_TRUE(button(peer, "btnStar")->isVisible());
    EXPECT_EQ(button(peer, "btnStar")->toolTip(), "设置星标");
    EXPECT_FALSE(button(peer, "btnEdit")->isVisible());
    EXPECT_FALSE(button(peer, "btnAvatar")->isEnabled());
    // Opening a uid whose card is already open gives the same card, not a second one.
    EXPECT_EQ(open(seed.peer), peer);

    PersonalCard* stranger = open(seed.members[2]);
    EXPECT_TRUE(button(stranger, "btnAddFriend")->isVisible());
    EXPECT_FALSE(button(stranger, "btnStar")->isVisible());
    ovtest::saveScreenshot(stranger->grab().toImage(), "personal-card-other");
}

TEST_F(PersonalCardTest, signatureKeepsItsFirstFortyTypedCharacters)
{
    PersonalCard* card = open(kMe);
    ovtest::clickOn(button(card, "btnEdit"));
    ASSERT_EQ(card->page(), PersonalCard::ProfilePage);
    EXPECT_FALSE(card->signatureChanged());
    auto* sign = child<QTextEdit>(card, "editSign");
    // Ten characters four times make 40, and ABCDE brings the text to 45. The card has to keep the
    // first 40 and drop the five letters.
    const QString typed = QString("一二三四五六七八九十").repeated(4) + "ABCDE";
    ASSERT_EQ(typed.length(), 45);
    type(sign, typed);
    EXPECT_EQ(sign->toPlainText(), typed.left(40));
    EXPECT_TRUE(card->signatureChanged());
    ovtest::saveScreenshot(card->grab().toImage(), "personal-card-edit");
}

TEST_F(PersonalCardTest, badNameIsRefusedWithATip)
{
    PersonalCard* card = open(kMe);
    ovtest::clickOn(button(card, "btnEdit"));
    auto* name = child<QLineEdit>(card, "editName");
    name->selectAll();
    type(name, "周!明");
    // Counted before the click: an unchanged number afterwards shows that the name was refused
    // without asking the server.
    const size_t before = session->cms().requestsOf(11000, 512).size();
    const Tip tip = clickExpectingTip(button(card, "btnEditUsrInfoOK"));
    EXPECT_EQ(tip.text, "输入的姓名有误，请重新输入");
    EXPECT_EQ(card->page(), PersonalCard::ProfilePage);
    EXPECT_EQ(session->cms().requestsOf(11000, 512).size(), before);
}

TEST_F(PersonalCardTest, nameEditSurvivesTheSexPutBackAndAFailedSaveStaysOpen)
{
    PersonalCard* card = open(kMe);
    ovtest::clickOn(button(card, "btnEdit"));
    auto* name = child<QLineEdit>(card, "editName");
    name->selectAll();
    type(name, "周小明");
    auto* sex = child<QComboBox>(card, "cbxSex");
    const int stored = sex->currentIndex();
    // Picks an index that surely differs from the stored one (1 if it is 2, otherwise 2) and then
    // goes back. Undoing the change of sex must not clear the mark that the name has changed.
    sex->setCurrentIndex(stored == 2 ? 1 : 2);
    sex->setCurrentIndex(stored);
    EXPECT_TRUE(card->userInfoChanged());

    // The first save is refused. The card asks one question, stays on the profile page and keeps
    // the old name in its title.
    session->cms().script(11000, 512, ovtest::FakeCmsServer::Refusal(1003, "refused"));
    // The answer has to be queued before the click, because the box appears while the click is
    // being handled.
    MsgBoxAnswerer::instance().setNextAnswer(1);
    ovtest::clickOn(button(card, "btnEditUsrInfoOK"));
    ASSERT_EQ(MsgBoxAnswerer::instance().asked().size(), 1);
    EXPECT_FALSE(MsgBoxAnswerer::instance().asked()[0].text.isEmpty());
    EXPECT_EQ(card->page(), PersonalCard::ProfilePage);
    EXPECT_EQ(child<QLineEdit>(card, "titleName")->text(), "周明");

    // The second save succeeds without any retyping, which shows that the refused one left the
    // edited name in its field.
    session->cms().script(11000, 512, ovtest::FakeCmsServer::Json("{\"result\":{\"code\":0,\"msg\":\"\"}}"));
    ovtest::clickOn(button(card, "btnEditUsrInfoOK"));
    EXPECT_EQ(card->page(), PersonalCard::OrgPage);
    EXPECT_EQ(child<QLineEdit>(card, "titleName")->text(), "周小明");
    const auto sent = session->cms().requestsOf(11000, 512);
    ASSERT_FALSE(sent.empty());
    // The last request is the successful save; the refused one came before it.
    EXPECT_TRUE(holds(sent.back(), "周小明"));
}

TEST_F(PersonalCardTest, sevenCustomPairsShowFiveAndAllSevenAreSaved)
{
    PersonalCard* card = open(kMe);
    const Orvan::MemberInfo member = ownMember();
    ASSERT_EQ(member.custom_data.size(), 7u);
    // Opens the membership page directly, without going through the organisation row.
    card->editOrgInfo(member, {});
    EXPECT_EQ(card->page(), PersonalCard::MembershipPage);
    EXPECT_EQ(child<QLineEdit>(card, "field1")->text(), "字段1");
    EXPECT_EQ(child<QLineEdit>(card, "customInfo5")->text(), "内容5");
    ovtest::saveScreenshot(card->grab().toImage(), "personal-card-membership");
    auto* tel = child<QLineEdit>(card, "telNum");
    // Typed without clearing the field first, so the check of the saved number needs the stored
    // one to be empty at this point.
    type(tel, "01088886666");
    const size_t before = session->cms().requestsOf(12000, 221).size();
    ovtest::clickOn(button(card, "btnEditOrgInfoOK"));
    EXPECT_EQ(card->page(), PersonalCard::OrgPage);
    const auto sent = session->cms().requestsOf(12000, 221);
    ASSERT_EQ(sent.size(), before + 1);
    EXPECT_TRUE(holds(sent.back(), "01088886666"));
    // The two pairs the page does not show are kept.
    const Orvan::MemberInfo saved = ownMember();
    EXPECT_EQ(saved.telephone, "01088886666");
    ASSERT_EQ(saved.custom_data.size(), 7u);
    // Index 6 is the seventh pair, beyond the five that the page can show.
    EXPECT_EQ(saved.custom_data[6].first, "字段7");
}

TEST_F(PersonalCardTest, ownOrganisationRowEditsTheMembershipAndShowsTheSavedValues)
{
    PersonalCard* card = open(kMe);
    auto* tree = child<QTreeWidget>(card, "treeOrgInfo");
    ASSERT_EQ(1, tree->topLevelItemCount());
    QTreeWidgetItem* row = tree->topLevelItem(0);
    EXPECT_TRUE(row->isExpanded());
    // Looks the rows up again on each call, so it also finds the widgets that stand there after a
    // save.
    auto telephone = [tree, row]() -> QString {
        for (int i = 0; i < row->childCount(); ++i) {
            auto* item = qobject_cast<ItemWidget*>(tree->itemWidget(row->child(i), 0));
            if (item && item->kind() == ItemWidget::Telephone)
                return item->valueEdit()->text();
        }
        return QString();
    };
    // Raises the row's edit request by its model index, in place of a click on the painted button.
    card->orgInfo()->editBtnClicked(tree->model()->index(0, 0));
    ASSERT_EQ(card->page(), PersonalCard::MembershipPage);
    auto* tel = child<QLineEdit>(card, "telNum");
    // An earlier test may have stored a number, and the typed one has to replace it.
    tel->clear();
    type(tel, "01077775555");
    ovtest::clickOn(button(card, "btnEditOrgInfoOK"));
    EXPECT_EQ(card->page(), PersonalCard::OrgPage);
    EXPECT_EQ("01077775555", telephone().toStdString());
    ovtest::saveScreenshot(card->grab().toImage(), "personal-card-org-rows");
}

TEST_F(PersonalCardTest, aNameWithoutContentIsRefusedAtItsContent)
{
    PersonalCard* card = open(kMe);
    Orvan::MemberInfo member = ownMember();
    // Empties only the local copy, so the page starts with blank custom fields and shows its
    // placeholders, while the stored pairs stay as they are.
    member.custom_data.clear();
    card->editOrgInfo(member, {});
    EXPECT_EQ(child<QLineEdit>(card, "field2")->placeholderText(), "字段名称");
    auto* field = child<QLineEdit>(card, "field2");
    // Only the name of the second pair is filled in; its content stays empty, and that is what the
    // save must refuse.
    type(field, "爱好");
    const Tip tip = clickExpectingTip(button(card, "btnEditOrgInfoOK"));
    EXPECT_EQ(tip.text, "请填写自定义字段对应的内容");
    EXPECT_EQ(card->page(), PersonalCard::MembershipPage);
    EXPECT_TRUE(card->orgInfoChanged());
    // Closing asks whether to save; Cancel closes without saving.
    QPointer<PersonalCard> gone(card);
    MsgBoxAnswerer::instance().setNextAnswer(2);
    card->close();
    ASSERT_EQ(MsgBoxAnswerer::instance().asked().size(), 1);
    EXPECT_EQ(MsgBoxAnswerer::instance().asked()[0].title, "保存资料");
    EXPECT_TRUE(ovtest::waitFor([&] { return gone.isNull(); }, 5000));
}

TEST_F(PersonalCardTest, starPressedOfflineKeepsItsState)
{
    PersonalCard* card = open(seed.peer);
    auto* star = button(card, "btnStar");
    const bool before = star->isChecked();
    // The card is opened while still online; only the press on the star happens offline.
    User::instance(false)->offline();
    MsgBoxAnswerer::instance().setNextAnswer(1);
    ovtest::clickOn(star);
    EXPECT_EQ(star->isChecked(), before);
    ASSERT_EQ(MsgBoxAnswerer::instance().asked().size(), 1);
    EXPECT_EQ(MsgBoxAnswerer::instance().asked()[0].text, "您的Orvan处于离线状态，请登录再使用");
    // The session is shared, so the test goes online again and waits for the login to finish
    // before later tests need it.
    User::instance(false)->online();
    EXPECT_TRUE(ovtest::waitFor([] { return User::instance(false)->loggedIn; }, 15000));
}

TEST_F(PersonalCardTest, starPressedOnlineStarsTheFriendInTheFriendTree)
{
    // The model has to exist before the click, since the test checks that the change reaches a
    // tree that is already loaded.
    std::unique_ptr<FriendModel> friends(FriendModel::instance(true));
    ASSERT_TRUE(friends->findFriend(seed.peer));
    const bool before = friends->findFriend(seed.peer)->starred;
    auto* star = button(open(seed.peer), "btnStar");
    ASSERT_EQ(star->isChecked(), before);
    // Toggles twice, so the friend ends with the star it began with. From unstarred, the stored
    // value goes to 1 and back to 0; -1 would mean that the friend is missing and fails either
    // round.
    for (const bool starred : {!before, before}) {
        ovtest::clickOn(star);
        EXPECT_EQ(friends->findFriend(seed.peer)->starred, starred);
        EXPECT_EQ(findStoredStar(seed.peer), starred ? 1 : 0);
    }
}

TEST_F(PersonalCardTest, organisationCardMessageShowsTheCardsOrganisationAndItsChatButtonOpensTheChat)
{
    Orvan::OrgCard sent;
    sent.uid = seed.members[2]; // 刘洋, no friend
    sent.org_name = "刘小洋";
    sent.mobile = "13600000003";
    sent.signature = "市场第一";
    sent.member_state = 1;
    // Written from the organisation down to the group. The card shows it the other way round,
    // beginning with 华东组.
    sent.org_info = "星河科技有限公司/市场部/华东组";
    sent.position = "市场专员";
    sent.email = "liu@example.com";
    // The second pair has no content, and the rows expected below have no line for it.
    sent.custom_data = {{"工号", "M-7"}, {"空的", ""}};
    const Orvan::RoomMsg message = account.addOrgCard(seed.single, seed.peer, sent);
    PersonalCard* card = openCardMessage(message, 4);
    ASSERT_TRUE(card);
    EXPECT_EQ(openCardMessage(message, 4), card);
    // Without a name on the card the name in the organisation stands for it.
    EXPECT_EQ(card->windowTitle(), "刘小洋的名片");
    EXPECT_EQ(child<QLineEdit>(card, "titleName")->text(), "刘小洋");
    EXPECT_EQ(child<QLineEdit>(card, "userMobile")->text(), "13600000003");
    // isVisibleTo() asks whether the button would show if the card did, so the check does not
    // depend on the card being on screen.
    EXPECT_FALSE(button(card, "btnEdit")->isVisibleTo(card));
    EXPECT_TRUE(button(card, "btnAddFriend")->isVisibleTo(card));
    ASSERT_TRUE(button(card, "btnChat")->isVisibleTo(card));

    auto* tree = child<QTreeWidget>(card, "treeOrgInfo");
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    EXPECT_EQ(tree->topLevelItem(0)->data(0, orgcard::NameRole).toString(), "星河科技有限公司");
    EXPECT_EQ(tree->topLevelItem(0)->sizeHint(0).height(), 44);
    EXPECT_TRUE(tree->topLevelItem(0)->isExpanded());
    EXPECT_EQ(orgRows(card).join("|").toStdString(),
              "path:华东组/市场部/"
              "星河科技有限公司|组织姓名：刘小洋|职务：市场专员|邮箱：liu@example.com|工号：M-7");
    ovtest::saveScreenshot(card->grab().toImage(), "personal-card-org-card-message");

    // In place before the click, so the request to open the chat is recorded.
    ovtest::ChatOpenerRecorder chats;
    ovtest::clickOn(button(card, "btnChat"));
    EXPECT_EQ(chats.singleChats, std::vector<uint32_t>{seed.members[2]});
}

TEST_F(PersonalCardTest, cardMessagesOfAFriendAndOfAnInvitedPersonShowTheirButtons)
{
    Orvan::UserCard friendCard;
    friendCard.uid = seed.peer;
    friendCard.name = "李娜";
    friendCard.sex = 2;
    PersonalCard* card = openCardMessage(account.addUserCard(seed.single, seed.members[1], friendCard), 3);
    ASSERT_TRUE(card);
    EXPECT_EQ(card->windowTitle(), "李娜的名片");
    EXPECT_TRUE(button(card, "btnStar")->isVisibleTo(card));
    EXPECT_FALSE(button(card, "btnAddFriend")->isVisibleTo(card));
    // This kind of card carries no organisation, so the tree stays empty.
    EXPECT_EQ(child<QTreeWidget>(card, "treeOrgInfo")->topLevelItemCount(), 0);
    ovtest::ChatOpenerRecorder chats;
    ovtest::clickOn(button(card, "btnChat"));
    EXPECT_EQ(chats.singleChats, std::vector<uint32_t>{seed.peer});

    // Someone invited who has no account yet: nobody to chat with or befriend.
    Orvan::OrgCard invited;
    // No uid is set, which is what marks the person as having no account.
    invited.name = "新同事";
    invited.org_info = "星河科技有限公司";
    PersonalCard* pending = openCardMessage(account.addOrgCard(seed.single, seed.peer, invited), 4);
    ASSERT_TRUE(pending);
    EXPECT_EQ(pending->windowTitle(), "新同事的名片");
    for (const char* name : {"btnChat", "btnAddFriend", "btnStar", "btnEdit", "btnToGrp"})
        EXPECT_FALSE(button(pending, name)->isVisibleTo(pending)) << name;
    // With only a path to show, the tree adds one line of notice in place of the details.
    EXPECT_EQ(orgRows(pending).join("|").toStdString(), "path:星河科技有限公司|TA还没有设置组织信息...");
}

TEST_F(PersonalCardTest, memberWhoHasNotJoinedOffersTheInvitationInsteadOfTheChat)
{
    // An organisation that has invited the colleague, stored as the structure sync stores it.
    const uint32_t colleague = seed.members[2]; // no friend
    const uint32_t group = 8000;
    CMSData::org_t org;
    org.orgid = 8;
    // The root group's number stands both in the organisation and in its group record; the two
    // have to match.
    org.grpid = group;
    org.name = "远航物流";
    org.group.grpid = group;
    org.group.name = org.name;
    CMSData::invite_t invited;
    invited.inviteid = 800005;
    invited.touid = colleague;
    invited.name = "刘洋";
    org.group.invited = {invited};
    ovtest::storeOrganisation(*QtOrvanClient::instance(), org);
    // The invitation's number travels in the upper 32 bits of the membership id, with the lower
    // half zero: 800005 becomes 800005 * 2^32. It is widened before the shift, because shifting a
    // 32-bit value by 32 is undefined.
    openPersonalCard(colleague, group, uint64_t(invited.inviteid) << 32);
    auto* registry = CardWndRegistry::instance(CardWndRegistry::PersonalCards, false);
    auto* card = qobject_cast<PersonalCard*>(registry->findCardWnd(CardWndRegistry::key(colleague)));
    ASSERT_TRUE(card);
    EXPECT_TRUE(button(card, "btnToGrp")->isVisibleTo(card));
    EXPECT_FALSE(button(card, "btnChat")->isVisibleTo(card));
    EXPECT_TRUE(button(card, "btnAddFriend")->isVisibleTo(card));

    // Counted before the click, so the test can tell that one press sends exactly one invitation,
    // for this colleague and this group.
    const size_t before = session->cms().requestsOf(11000, 301).size();
    ovtest::clickOn(button(card, "btnToGrp"));
    const auto sent = session->cms().requestsOf(11000, 301);
    ASSERT_EQ(sent.size(), before + 1);
    EXPECT_EQ(sent.back()["rawdata"]["uid"].asUInt(), colleague);
    EXPECT_EQ(sent.back()["rawdata"]["grpid"].asUInt(), group);
}

} // namespace

} // namespace personal_card_test
