// Messages taken out of a chat view with a signed-in account: local deletion
// with the store and the time lines left behind, the recall acknowledged by
// the IM server turning the bubble into its tip, and removal of a paragraph
// with its name line.
#include "client/chat/ChatBrowserActions.h"

#include "client/app/QtOrvanClient.h"
#include "client/chat/TxBlockKinds.h"
#include "testing/gui/CoreSignalSpy.h"
#include "testing/gui/Screenshots.h"
#include "testing/im/FakeImServer.h"
#include "testing/xmpp/XmlElement.h"

#include "client/chat/tests/ActionsTestKit.h"

#include "common/util/OHelperTime.h"
#include "testing/gui/Waits.h"

#include <QTest>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace chat_browser_actions_remove_test {

namespace {

using ovtest::actionstest::ActionsTest;
using ovtest::actionstest::HostWnd;

// The call sits in a global's initializer so that it runs while the program's globals are set up,
// ahead of the tests.
const bool kSessionOffered = ActionsTest::installSession(__FILE__);

using Kinds = std::vector<int>;

// Message times are in milliseconds and hang on this fixed start, so the gaps between messages are
// exact whatever the real clock says: kStart + 90000 lies ninety seconds later.
const int64_t kStart = 1773140000000;
// Round trips through the loopback servers on a loaded machine.
const int kWaitMs = 30000;

// The tests list the paragraph kinds before and after a removal. Paragraphs without data are
// invisible to that list, so block counts are compared with a freshly written view as well.
class ChatBrowserActionsRemoveTest : public ActionsTest {
protected:
    // The kinds of the paragraphs that carry data, in document order.
    static Kinds kinds(const HostWnd& host)
    {
        Kinds shown;
        for (QTextBlock block = host.view->document()->begin(); block.isValid(); block = block.next()) {
            // The unchecked cast relies on the view attaching nothing but TxBlockData to its
            // paragraphs. A paragraph without data yields null and is skipped.
            if (auto* data = static_cast<TxBlockData*>(block.userData()))
                shown.push_back(data->kind);
        }
        return shown;
    }
    static QTextBlock blockOf(const HostWnd& host, const std::string& msgId)
    {
        // The kind test is needed because a time line carries the id of the message it was written
        // for and stands in front of it; matching on the id alone would return the time line.
        for (QTextBlock block = host.view->document()->begin(); block.isValid(); block = block.next()) {
            auto* data = static_cast<TxBlockData*>(block.userData());
            if (data && isMsgBlockKind(data->kind) && data->msgId == msgId)
                return block;
        }
        // No match gives an invalid block, whose text is empty, so a text comparison on it fails
        // without crashing.
        return QTextBlock();
    }
    // The paragraphs of a view that wrote only these messages.
    static int paragraphsOf(int roomType, const std::vector<Orvan::RoomMsg>& msgs)
    {
        HostWnd fresh(roomType);
        for (const Orvan::RoomMsg& msg : msgs)
            fresh.write(msg);
        return fresh.view->document()->blockCount();
    }
    // Deletes through the menu entry, as a user would. It returns void because the ASSERT macros
    // leave by a plain return; a failed step therefore ends only this helper, and the calling test
    // goes on.
    void remove(HostWnd& host, const std::string& msgId)
    {
        // The spy has to exist before the entry is triggered, or a signal sent during the trigger
        // would be lost.
        ovtest::CoreSignalSpy removed(QtOrvanClient::instance(), &QtOrvanClient::msgRemoved);
        const std::unique_ptr<Menu> menu = host.menuOn(msgId);
        QAction* entry = find(menu.get(), "删除");
        ASSERT_TRUE(entry);
        entry->trigger();
        ASSERT_TRUE(ovtest::waitFor([&] { return !removed.isEmpty(); }, kWaitMs))
            << "the store reports the removal";
        EXPECT_EQ(msgId, removed.last().at(1).value<std::string>());
        // A lookup of an id that is no longer stored comes back as a record with an empty id.
        EXPECT_TRUE(account.message(msgId).id.empty()) << "gone from the store";
    }
};

TEST_F(ChatBrowserActionsRemoveTest, DeletingTheOnlyMessageEmptiesTheView)
{
    HostWnd host(Orvan::ROOM_TYPE_CHAT);
    const Orvan::RoomMsg msg = storeText(seed.single, 0, kStart, 0);
    host.write(msg);
    ASSERT_EQ((Kinds{TxDateTimeBlock, TxTextBlock}), kinds(host));
    remove(host, msg.id);
    // This asks more than an empty list of kinds: a leftover blank paragraph would not show up in
    // kinds() but would make the document non-empty.
    EXPECT_TRUE(host.view->document()->isEmpty());
    EXPECT_TRUE(kinds(host).empty());
}

TEST_F(ChatBrowserActionsRemoveTest, ATimeLineGoesWithTheLastMessageUnderIt)
{
    HostWnd host(Orvan::ROOM_TYPE_CHAT);
    const Orvan::RoomMsg first = storeText(seed.single, seed.peer, kStart, 1, "一");
    const Orvan::RoomMsg second = storeText(seed.single, seed.peer, kStart + 10000, 1, "二");
    const Orvan::RoomMsg own = storeText(seed.single, 0, kStart + 20000, 0, "三");
    const Orvan::RoomMsg later = storeText(seed.single, 0, kStart + 30000, 0, "四");
    for (const auto& msg : {first, second, own, later})
        host.write(msg);
    // 2 is a time line and 17 a text. The peer's two messages are ten seconds apart and share a
    // line; the change of sender starts another, which the own pair shares in turn.
    ASSERT_EQ((Kinds{2, 17, 17, 2, 17, 17}), kinds(host));

    remove(host, second.id);
    EXPECT_EQ((Kinds{2, 17, 2, 17, 17}), kinds(host)) << "the time line stays over the first";
    // Compares with a view that never held the deleted message, which would reveal a blank
    // paragraph left behind.
    EXPECT_EQ(paragraphsOf(Orvan::ROOM_TYPE_CHAT, {first, own, later}), host.view->document()->blockCount());
    remove(host, first.id);
    EXPECT_EQ((Kinds{2, 17, 17}), kinds(host)) << "followed by another time line, its own goes";
    remove(host, later.id);
    EXPECT_EQ((Kinds{2, 17}), kinds(host)) << "followed by nothing, the message under the line keeps it";
    EXPECT_EQ(QStringLiteral("三"), blockOf(host, own.id).text());
    remove(host, own.id);
    EXPECT_TRUE(host.view->document()->isEmpty());
}

TEST_F(ChatBrowserActionsRemoveTest, AGroupMessageGoesWithItsNameLine)
{
    HostWnd host(Orvan::ROOM_TYPE_GROUPCHAT);
    const Orvan::RoomMsg theirs = storeText(seed.group, seed.members.at(1), kStart, 1, "他们的");
    const Orvan::RoomMsg own = storeText(seed.group, 0, kStart + 90000, 0, "我的");
    host.write(theirs);
    host.write(own);
    // The 0 is the name line, written only for the other member; the own message has just its time
    // line and text.
    ASSERT_EQ((Kinds{2, 0, 17, 2, 17}), kinds(host));
    remove(host, theirs.id);
    EXPECT_EQ((Kinds{2, 17}), kinds(host));
    EXPECT_EQ(QStringLiteral("我的"), blockOf(host, own.id).text());
    EXPECT_EQ(paragraphsOf(Orvan::ROOM_TYPE_GROUPCHAT, {own}), host.view->document()->blockCount());

    const Orvan::RoomMsg again = storeText(seed.group, seed.members.at(2), kStart + 200000, 1, "再来");
    host.write(again);
    // Calls the block removal directly. The message arrived as 2, 0, 17; the name line and the
    // text go, and the 2 stays at the end.
    ASSERT_TRUE(ChatBrowserActions::removeMsgBlock(host.view, blockOf(host, again.id)));
    EXPECT_EQ((Kinds{2, 17, 2}), kinds(host)) << "removal leaves the time line to its caller";
    // After the removal the view ends in something other than a message, and the call must refuse
    // it.
    EXPECT_FALSE(ChatBrowserActions::removeMsgBlock(host.view, host.view->document()->lastBlock()));
}

TEST_F(ChatBrowserActionsRemoveTest, AnAcknowledgedRecallTurnsTheBubbleIntoItsTip)
{
    HostWnd host(Orvan::ROOM_TYPE_CHAT);
    // Recall depends on a message's age, so this test stamps its messages from the server clock
    // instead of kStart; the own one is three seconds old.
    const int64_t now = OHelper::GetServerTime();
    const Orvan::RoomMsg before = storeText(seed.single, seed.peer, now - 5000, 1, "之前");
    const Orvan::RoomMsg own = storeText(seed.single, 0, now - 3000, 0, "说错了");
    const Orvan::RoomMsg after = storeText(seed.single, seed.peer, now - 1000, 1, "之后");
    for (const auto& msg : {before, own, after})
        host.write(msg);
    // The senders alternate, so each message has a time line of its own although they are only two
    // seconds apart.
    ASSERT_EQ((Kinds{2, 17, 2, 17, 2, 17}), kinds(host));

    ovtest::CoreSignalSpy recalled(QtOrvanClient::instance(), &QtOrvanClient::msgCallback);
    const std::unique_ptr<Menu> menu = host.menuOn(own.id);
    QAction* recall = find(menu.get(), "撤回");
    ASSERT_TRUE(recall && recall->isEnabled());
    recall->trigger();
    ASSERT_TRUE(ovtest::waitFor([&] { return !recalled.isEmpty(); }, kWaitMs))
        << "the server acknowledged the recall";
    EXPECT_EQ(own.id, recalled.last().at(1).value<std::string>());
    // Checks the server's side too: the request must have arrived there, not just the signal here.
    EXPECT_FALSE(session->im().receivedNamed("message", "callback").empty());
    EXPECT_EQ((Kinds{2, 17, 2, 17, 2, 17}), kinds(host)) << "nothing changes before the window acts";

    // The test now plays the window's part, since the signal alone leaves the view as it was.
    ASSERT_TRUE(removeMsgById(host.view, own.id));
    // Only the own text changes, from 17 to the tip kind 4; the time line above it stays.
    EXPECT_EQ((Kinds{2, 17, 2, 4, 2, 17}), kinds(host));
    // Walks forward from the message in front of the recalled one to the first tip. Without a tip
    // the walk ends on an invalid block, and the text check below fails.
    QTextBlock tip = blockOf(host, before.id);
    while (tip.isValid() &&
           !(tip.userData() && static_cast<TxBlockData*>(tip.userData())->kind == TxTipBlock))
        tip = tip.next();
    EXPECT_EQ(QStringLiteral("您  撤回了一条消息"), tip.text());
    EXPECT_EQ(QStringLiteral("之后"), blockOf(host, after.id).text());
    EXPECT_FALSE(removeMsgById(host.view, own.id)) << "the message is no longer in the view";

    // Writes the same three messages again from the store. The view changed in place must match
    // this one, or a chat would look different after being reopened.
    HostWnd reloaded(Orvan::ROOM_TYPE_CHAT);
    for (const std::string& id : {before.id, own.id, after.id})
        reloaded.write(account.message(id));
    EXPECT_EQ(kinds(reloaded), kinds(host)) << "as the stored recall is written";
    EXPECT_EQ(reloaded.view->document()->blockCount(), host.view->document()->blockCount())
        << "no paragraph left over";
    ovtest::saveScreenshot(host.view->grab().toImage(), QStringLiteral("ChatBrowserActions-recalled"));
}

} // namespace

} // namespace chat_browser_actions_remove_test
