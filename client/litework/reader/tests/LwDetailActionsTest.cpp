// The reply panels' actions on the detail view's links, driven with the mouse
// through the view's tracker: cards, "@ TA", answering and deleting replies,
// the member lists and the readers.
#include "client/litework/reader/LwDetailActions.h"

#include "client/app/User.h"
#include "client/chat/ChatMsgItem.h"
#include "client/chat/ChatTextEdit.h"
#include "client/chat/TxAtSomeBodyData.h"
#include "client/chat/TxBlockKinds.h"
#include "client/chat/TxBlockLinkButton.h"
#include "client/framework/Skin.h"
#include "client/litework/pickers/LwSendScopeWnd.h"
#include "client/litework/reader/LwTaskBrower.h"
#include "client/litework/reader/LwTxHeadData.h"
#include "client/litework/reader/LwTxReplyData.h"
#include "testing/LocalTime.h"
#include "testing/chat/ProfileCardRecorder.h"
#include "testing/chat/ViewMouse.h"
#include "testing/contacts/ContactsFixture.h"

#include <QAction>
#include <QScrollBar>
#include <QTextBlock>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace lw_detail_actions_test {

namespace {

using ovtest::ContactsFixture;

// Plays the reply panel around a detail view: the view's track events are wired to the actions
// object, and clicks and hovers on laid-out links then open cards and member lists or change the
// input. Each test calls showTask() first, which fills the view with one task and three replies,
// then finds a link through the data attached to its text block. A link is scrolled into view and
// painted before the mouse goes to it, since its rectangle comes from the layout. What a link does
// can depend on who created the task and whether it is still open.
ContactsFixture* const contacts = ContactsFixture::install();

class LwDetailActionsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        Skin::instance(true)->init();
        User::instance(true)->init();
    }
    // The layout makes the view and the input children of the panel, which deletes them. The
    // members' initialisers have run by now, so the actions object exists when it is connected.
    LwDetailActionsTest()
    {
        auto* layout = new QVBoxLayout(&panel);
        layout->addWidget(browser);
        layout->addWidget(input);
        QObject::connect(browser, &BaseChatBrowser::trackEvent, &actions,
                         &LwDetailActions::slotBrowserTrackEvent);
    }

    // Creator and status decide which lists the viewer may open; 0 is an open task and 1 a closed
    // one. Replies 1 and 2 come from other users and reply 3 from the viewer, so tests can pick a
    // foreign or an own reply by id.
    void showTask(uint32_t creator, int status = 0)
    {
        LWCORE::LW_ARTICLE_DATA w;
        w.type = 1;
        w.workid = 990001;
        w.creatorid = creator;
        w.title = "准备季度评审材料";
        w.html = "<p>周三之前交。</p>";
        w.ctime = ovtest::localMs(2024, 5, 6, 10, 0);
        w.expires = w.ctime + 3 * 24 * 3600 * 1000LL;
        w.taskstatus = status;
        w.taskuids = {ContactsFixture::kLiNa, ContactsFixture::kWangLei};
        browser->insertWork(w);
        browser->insertReplyHeader();
        browser->insertEarlierReplies({reply(1, ContactsFixture::kLiNa), reply(2, ContactsFixture::kWangLei),
                                       reply(3, ContactsFixture::kMe)});
        browser->setReadMembers({ContactsFixture::kLiNa});
        panel.resize(737, 900);
        panel.show();
        ASSERT_TRUE(ovtest::waitUntil([&] { return browser->isVisible(); }));
        // Painting lays out the text; the buttons need that to have their rectangles.
        browser->grab();
    }
    static LWCORE::LW_REPLY_DATA reply(int64_t id, uint32_t from)
    {
        LWCORE::LW_REPLY_DATA r;
        r.workid = 990001;
        r.replyid = id;
        r.fromuid = from;
        // One minute apart by id: reply 2 is dated 11:02.
        r.ctime = ovtest::localMs(2024, 5, 6, 11, 0) + id * 60000;
        r.html = "回复 " + std::to_string(id);
        return r;
    }
    // Returns the first block whose data has this type and id. A reply spans several blocks with
    // the same id, so the state picks its author line or time line; -1 takes whichever comes
    // first. Null when nothing matches, also for blocks without data.
    template <class Block> Block* block(int64_t tag, int state = -1)
    {
        for (QTextBlock b = browser->document()->begin(); b.isValid(); b = b.next()) {
            auto* data = dynamic_cast<Block*>(b.userData());
            if (data && data->itemId == tag && (state < 0 || b.userState() == state))
                return data;
        }
        return nullptr;
    }
    LwTxHeadData* head() { return block<LwTxHeadData>(0); }
    // Scrolls the button into view, as the user does; a paint lays it out.
    void reveal(const TxButton& button)
    {
        // Leaves 40 pixels above the button, so that it does not sit right at the view's edge.
        browser->verticalScrollBar()->setValue(button.rect.top() - 40);
        browser->grab();
    }
    // A point of the button within its own paragraph: an avatar reaches
    // below the author's line.
    QPoint aim(const TxButton& button)
    {
        QPoint at = mouse.onButton(button);
        if (button.id == LwTxReplyData::AvatarId)
            at.setY(at.y() - button.rect.height() / 2 + 8);
        return at;
    }
    // Moves onto the button and clicks it.
    void click(const TxButton& button)
    {
        // Scrolling comes before aiming, because it changes where the button lies in the view.
        reveal(button);
        const QPoint at = aim(button);
        mouse.move(at);
        mouse.press(at);
        mouse.release(at);
    }
    void hover(const TxButton& button)
    {
        reveal(button);
        mouse.move(aim(button));
    }
    // Searches the panel's children anew and returns a copy, so callers may delete the lists while
    // looping over it.
    std::vector<LwSendScopeWnd*> memberLists() const
    {
        std::vector<LwSendScopeWnd*> lists;
        for (LwSendScopeWnd* list : panel.findChildren<LwSendScopeWnd*>())
            lists.push_back(list);
        return lists;
    }
    // The first object of the input's text: its object type and property.
    QTextCharFormat firstObject() const
    {
        QTextCursor cursor(input->document());
        // A cursor's charFormat() is that of the character before it, so one step forward is
        // needed to read the first one.
        cursor.movePosition(QTextCursor::NextCharacter);
        return cursor.charFormat();
    }

    QWidget panel;
    // Has no parent until the constructor's layout hands it to the panel. The actions object below
    // takes this pointer, so the declaration order matters.
    LwTaskBrower* browser = new LwTaskBrower;
    ChatTextEdit* input = new ChatTextEdit;
    QString saveFolder;
    LwDetailActions actions{&panel, browser, input, saveFolder};
    ovtest::ViewMouse mouse{*browser};
    ovtest::ProfileCardRecorder cards;
};

TEST_F(LwDetailActionsTest, avatarsAndTheAuthorLinkOpenCards)
{
    showTask(ContactsFixture::kLiNa);
    click(*head()->button(LwTxHeadData::AuthorId));
    // On the author line button 0 is the avatar.
    click(*block<LwTxReplyData>(2, LwTxReplyData::AuthorLine)->buttons[0]);
    ASSERT_EQ(2u, cards.cards.size());
    EXPECT_EQ(ContactsFixture::kLiNa, cards.cards[0].uid);
    EXPECT_EQ(ContactsFixture::kWangLei, cards.cards[1].uid);
}

TEST_F(LwDetailActionsTest, atTaMentionsTheAuthorHoveredLast)
{
    showTask(ContactsFixture::kLiNa);
    hover(*block<LwTxReplyData>(1, LwTxReplyData::AuthorLine)->buttons[0]);
    // Leaves the first avatar before going to the second, so the menu has to follow the latest
    // hover and not the first.
    mouse.move(QPoint(2, 2));
    hover(*block<LwTxReplyData>(2, LwTxReplyData::AuthorLine)->buttons[0]);
    ASSERT_TRUE(actions.atMenu());
    ASSERT_EQ(1, actions.atMenu()->actions().size());
    EXPECT_EQ(QStringLiteral("@ TA"), actions.atMenu()->actions()[0]->text());
    actions.atMenu()->actions()[0]->trigger();

    // The mention is an object in the text whose format carries a pointer to its data in property
    // 11.
    auto* mention = qvariant_cast<TxAtSomeBodyData*>(firstObject().property(11));
    ASSERT_TRUE(mention);
    EXPECT_EQ(ContactsFixture::kWangLei, mention->uid);
    EXPECT_EQ(getUserName(ContactsFixture::kWangLei), mention->name);
    EXPECT_EQ((std::map<unsigned, std::string>{
                  {ContactsFixture::kWangLei, getUserName(ContactsFixture::kWangLei).toStdString()}}),
              ChatTextEdit::collectAtUsers(input));
}

TEST_F(LwDetailActionsTest, answeringAReplyReplacesTheInputByTheAnsweredName)
{
    showTask(ContactsFixture::kLiNa);
    input->setPlainText(QStringLiteral("写到一半的回复"));
    // On the time line button 1 answers the reply and button 2 deletes it.
    click(*block<LwTxReplyData>(1, LwTxReplyData::TimeLine)->buttons[1]);
    EXPECT_EQ(ContactsFixture::kLiNa, input->replyReplyUserId());
    // The whole text is a single object character, so the answered name is an inline object and
    // nothing typed before is left.
    EXPECT_EQ(QString(QChar::ObjectReplacementCharacter), input->toPlainText()) << "the text before is gone";
}

TEST_F(LwDetailActionsTest, deletingAnOwnReplyRemovesItAtOnce)
{
    showTask(ContactsFixture::kLiNa);
    LwTxReplyData* own = block<LwTxReplyData>(3, LwTxReplyData::TimeLine);
    ASSERT_TRUE(own && own->canDelete());
    // The button still exists on another user's reply, but its empty rectangle leaves nothing to
    // click.
    EXPECT_TRUE(block<LwTxReplyData>(1, LwTxReplyData::TimeLine)->buttons[2]->rect.isEmpty())
        << "others' replies have no delete link";
    click(*own->buttons[2]);
    // Asked without a state, so no block of the reply may remain. The data behind own goes with
    // its block and must not be read from here on.
    EXPECT_FALSE(block<LwTxReplyData>(3));
    EXPECT_TRUE(block<LwTxReplyData>(2));
    mouse.move(QPoint(3, 3)); // the tracker let go of the deleted link
}

TEST_F(LwDetailActionsTest, membersAndReadersDependOnTheViewerAndTheTaskState)
{
    struct Case {
        const char* name;
        uint32_t creator;
        int status;
        bool readers; // the readers' list opens
    };
    // Each case breaks one condition for seeing the readers: the first viewer is not the creator,
    // the second is the creator of a closed task.
    const Case cases[] = {
        {"another user's task", ContactsFixture::kLiNa, 0, false},
        {"own closed task", ContactsFixture::kMe, 1, false},
    };
    for (const Case& c : cases) {
        browser->clearMsgs();
        // Lists from the round before are children of the panel and would be counted in this one.
        for (LwSendScopeWnd* list : memberLists())
            delete list;
        showTask(c.creator, c.status);
        click(*head()->button(LwTxHeadData::MembersId));
        std::vector<LwSendScopeWnd*> lists = memberLists();
        ASSERT_EQ(1u, lists.size()) << c.name << ": the member list, not the editor";
        EXPECT_EQ(0, lists[0]->listMode);
        click(*head()->button(LwTxHeadData::ReadersId));
        // Still the one member list from the click before, so the second click opened none.
        EXPECT_EQ(1u, memberLists().size()) << c.name << ": the readers stay closed";
    }
}

TEST_F(LwDetailActionsTest, theCreatorOfAnOpenTaskSeesTheReaders)
{
    showTask(ContactsFixture::kMe);
    click(*head()->button(LwTxHeadData::ReadersId));
    std::vector<LwSendScopeWnd*> lists = memberLists();
    ASSERT_EQ(1u, lists.size());
    // The readers come up in the same kind of window as the members, told apart by mode 2 instead
    // of 0.
    EXPECT_EQ(2, lists[0]->listMode);

    // A member picked in the list is mentioned, and the list closes.
    lists[0]->show();
    emit lists[0]->signal_LwMemClicked(ContactsFixture::kLiNa, QStringLiteral("李娜"), lists[0]);
    auto* mention = qvariant_cast<TxAtSomeBodyData*>(firstObject().property(11));
    ASSERT_TRUE(mention);
    EXPECT_EQ(ContactsFixture::kLiNa, mention->uid);
    EXPECT_FALSE(lists[0]->isVisible());
}

TEST_F(LwDetailActionsTest, theMoreRepliesLinkShowsWhatIsLeftAndAsksTheServer)
{
    showTask(ContactsFixture::kLiNa);
    TxBlockLinkButton* link = nullptr;
    for (QTextBlock b = browser->document()->begin(); b.isValid(); b = b.next()) {
        auto* data = static_cast<TxBlockData*>(b.userData());
        // The kind is checked before the cast to the button class. If several blocks matched, the
        // last would win.
        if (data && data->kind == TxInlineObjectBlock)
            link = dynamic_cast<TxBlockLinkButton*>(data);
    }
    ASSERT_TRUE(link);
    // A copy of the id taken before the click; a different id afterwards shows that a new request
    // was made.
    const std::string before = browser->earlierPullId;
    click(*link->buttons.front());
    EXPECT_NE(before, browser->earlierPullId) << "nothing pending: the server is asked";
    // Walks the document again from the start instead of using link, whose block is expected to be
    // gone after the click.
    for (QTextBlock b = browser->document()->begin(); b.isValid(); b = b.next()) {
        auto* data = static_cast<TxBlockData*>(b.userData());
        EXPECT_FALSE(data && data->kind == TxInlineObjectBlock) << "the link waits for the server's answer";
    }
}

} // namespace

} // namespace lw_detail_actions_test
