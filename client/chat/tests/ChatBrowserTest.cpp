// The chat window's message view with a signed-in account: stored messages
// written by kind and read state, header grouping and its time texts, name
// lines, own messages with mentions, tips and links, batches, the state
// setters of sent messages and the new-message strip.
#include "client/chat/ChatBrowser.h"

#include "client/app/User.h"
#include "client/chat/ChatMsgItem.h"
#include "client/chat/ChatMsgToolTip.h"
#include "client/chat/MsgTextHtml.h"
#include "client/chat/OrvanMsgBlock.h"
#include "client/chat/TxAtSomeBodyData.h"
#include "client/chat/TxBlockData.h"
#include "client/chat/TxBlockDateTime.h"
#include "client/chat/TxBlockKinds.h"
#include "client/chat/TxBlockLinkButton.h"
#include "client/chat/TxBlockTipData.h"
#include "client/framework/Skin.h"
#include "common/util/OHelperTime.h"
#include "core/db/msgdb/MsgRecords.h"
#include "testing/chat/ChatAccount.h"
#include "testing/chat/EmoticonSubset.h"
#include "testing/gui/Screenshots.h"
#include "testing/gui/SignedInClient.h"
#include "testing/gui/TestClock.h"
#include "testing/gui/Waits.h"

#include <QApplication>
#include <QDateTime>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace chat_browser_test {

namespace {

// Set during global initialization; the suite's set-up and tear-down rely on it being there.
ovtest::SignedInClient* const session = ovtest::SignedInClient::install();

// The uid of the signed-in account. Own messages are stored with sender 0, yet the view reports
// this uid for them.
const uint32_t kMe = 60162;

// Local noon of 2026-03-10: "today" for the tests that read the clock.
int64_t noonMs()
{
    // Built from local time, so the clock times expected in the headers hold in any time zone.
    return QDateTime(QDate(2026, 3, 10), QTime(12, 0)).toMSecsSinceEpoch();
}

// Sign-in and seeding are done once for the suite, while each test gets a new view. Tests
// therefore share the store but not what is displayed.
class ChatBrowserTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ovtest::initEmoticonSubset();
        Skin::instance(true)->init();
        // If sign-in fails, the assertion returns before the seeding, which needs the account.
        ASSERT_TRUE(account.signIn(*session, "13600006162", kMe, "周明"));
        seed = account.seedStandard();
    }
    static void TearDownTestSuite()
    {
        // Takes over the User object and deletes it when the function ends. The sign-out below
        // thus still runs with the user in place.
        std::unique_ptr<User> gone(User::instance(false));
        session->signOut();
    }

    void SetUp() override
    {
        // A fixed size makes wrapping, scrolling and eliding repeatable; the strip and scroll bar
        // tests depend on it.
        view.resize(520, 480);
        view.clearMsgs();
    }

    // A message stored in the room and written as the windows write it.
    Orvan::RoomMsg write(const std::string& room, int roomType, uint32_t from, int kind,
                         const std::string& text, int64_t timeMs, int read = 1)
    {
        Orvan::RoomMsg msg;
        msg.room_id = room;
        msg.from_uid = from;
        msg.to_uid = from == 0 ? 0 : kMe;
        msg.type = kind;
        msg.text = text;
        msg.read = read;
        msg.time = timeMs;
        // Stores the message and reads it back, so the view is fed what the store returns,
        // including the id. The item is given a pointer to this local, which therefore has to stay
        // alive through insertMsg.
        const Orvan::RoomMsg stored = account.message(account.storeMessage(msg).id);
        ChatMsgItem item(roomType, &stored);
        view.insertMsg(item);
        return stored;
    }
    Orvan::RoomMsg writeSingle(uint32_t from, int64_t timeMs, int read = 1)
    {
        return write(seed.single, Orvan::ROOM_TYPE_CHAT, from, 1, "消息", timeMs, read);
    }

    // Finds paragraphs by the C++ type of their data, where blocksOfKind goes by the kind number.
    // A paragraph without data passes null through both casts and is skipped. The pointers
    // returned belong to the document and end with their paragraphs.
    template <class T> std::vector<T*> blocksOf() const
    {
        std::vector<T*> found;
        for (QTextBlock block = view.document()->begin(); block.isValid(); block = block.next()) {
            if (auto* data = dynamic_cast<T*>(static_cast<TxBlockData*>(block.userData())))
                found.push_back(data);
        }
        return found;
    }
    std::vector<TxBlockData*> blocksOfKind(int kind) const
    {
        std::vector<TxBlockData*> found;
        for (QTextBlock block = view.document()->begin(); block.isValid(); block = block.next()) {
            auto* data = static_cast<TxBlockData*>(block.userData());
            if (data && data->kind == kind)
                found.push_back(data);
        }
        return found;
    }
    // Leads from data back to its paragraph by comparing pointers, not ids, since a header and its
    // message can share an id.
    QTextBlock blockOf(const TxBlockData* data) const
    {
        for (QTextBlock block = view.document()->begin(); block.isValid(); block = block.next()) {
            if (block.userData() == data)
                return block;
        }
        return QTextBlock();
    }
    // Searches text paragraphs only, so the id of a picture, a card or a recalled message gives
    // null.
    TxBlockData* msgBlock(const std::string& msgId) const
    {
        for (TxBlockData* data : blocksOfKind(TxTextBlock)) {
            if (data->msgId == msgId)
                return data;
        }
        return nullptr;
    }

    // Static because the set-up of the whole suite fills them before any fixture object exists.
    static ovtest::ChatAccount account;
    static ovtest::ChatAccount::Seed seed;
    ChatBrowser view;
};

ovtest::ChatAccount ChatBrowserTest::account;
ovtest::ChatAccount::Seed ChatBrowserTest::seed;

TEST_F(ChatBrowserTest, RecalledMessagesShowTheNoticeUnderTheirHeaderInsteadOfTheBody)
{
    const int64_t t = noonMs();
    // The last argument is the read state, and 2 marks a message as recalled. Its text is still
    // stored, so the view has to hold it back.
    const Orvan::RoomMsg own = write(seed.single, Orvan::ROOM_TYPE_CHAT, 0, 1, "撤回的内容", t, 2);
    const Orvan::RoomMsg peer =
        write(seed.single, Orvan::ROOM_TYPE_CHAT, seed.peer, 1, "对方的内容", t + 120000, 2);

    const QString text = view.document()->toPlainText();
    EXPECT_TRUE(text.contains(QStringLiteral("您  撤回了一条消息"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("李娜  撤回了一条消息"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("撤回的内容")));
    EXPECT_FALSE(text.contains(QStringLiteral("对方的内容")));
    const auto headers = blocksOf<TxBlockDateTime>();
    ASSERT_EQ(2u, headers.size());
    EXPECT_EQ(own.id, headers[0]->msgId);
    EXPECT_EQ(peer.id, headers[1]->msgId);
    EXPECT_EQ(2u, blocksOf<TxBlockTipData>().size());
    EXPECT_TRUE(blocksOfKind(TxTextBlock).empty());
}

TEST_F(ChatBrowserTest, UnknownKindsWriteNothingNotEvenAHeader)
{
    // Comparing the whole HTML also catches an added blank paragraph, which a search for data
    // blocks would miss.
    const QString before = view.document()->toHtml();
    for (int kind : {9, 20000, 9999, -1}) {
        SCOPED_TRACE(kind);
        write(seed.single, Orvan::ROOM_TYPE_CHAT, seed.peer, kind, "看不见", noonMs());
        EXPECT_EQ(before, view.document()->toHtml());
        EXPECT_TRUE(blocksOf<TxBlockDateTime>().empty());
    }
    // The grouping still starts afresh: the next message has its header.
    writeSingle(seed.peer, noonMs());
    // Same sender, same instant: had the skipped messages counted for the grouping, this one would
    // have joined a header that was never written.
    EXPECT_EQ(1u, blocksOf<TxBlockDateTime>().size());
}

// A run of messages and the number of headers it must produce; each message still gets its own
// text paragraph.
struct GroupingCase {
    const char* name;
    std::vector<std::pair<bool, int64_t>> messages; // (from the peer, ms after the first)
    size_t headers;
};

class ChatBrowserGroupingTest : public ChatBrowserTest, public ::testing::WithParamInterface<GroupingCase> {};

TEST_P(ChatBrowserGroupingTest, OneSenderWithinAMinuteSharesOneHeader)
{
    const GroupingCase& c = GetParam();
    for (const auto& m : c.messages)
        writeSingle(m.first ? seed.peer : 0, noonMs() + m.second);
    EXPECT_EQ(c.headers, blocksOf<TxBlockDateTime>().size());
    EXPECT_EQ(c.messages.size(), blocksOfKind(TxTextBlock).size());
}

// The gap is measured from the previous message, not from the header: at 0, 50000 and 100000 ms
// each step is 50 seconds, so one header serves all three. 59999 ms still shares and 60000 does
// not. A message older than the last one starts a new header, and so does a change of sender.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChatBrowserGroupingTest,
    ::testing::Values(GroupingCase{"gap59999", {{true, 0}, {true, 59999}}, 1},
                      GroupingCase{"gap60000", {{true, 0}, {true, 60000}}, 2},
                      GroupingCase{"threeEvery50s", {{true, 0}, {true, 50000}, {true, 100000}}, 1},
                      GroupingCase{"olderThanTheLast", {{true, 10000}, {true, 0}}, 2},
                      GroupingCase{"otherSender", {{true, 0}, {false, 1000}, {true, 2000}}, 3},
                      GroupingCase{"ownRun", {{false, 0}, {false, 30000}}, 1}),
    [](const ::testing::TestParamInfo<GroupingCase>& info) { return std::string(info.param.name); });

TEST_F(ChatBrowserTest, HeadersShowTheTimeOfDayForTodayAndTheFullDateOtherwiseOrInABatch)
{
    // Fixes the program's clock at noon, so which messages count as today's does not depend on
    // when the test runs.
    ovtest::TestClock clock(noonMs());
    const int64_t today = noonMs() - 3 * 3600 * 1000 + 5000; // 09:00:05
    const int64_t yesterday = today - 24 * 3600 * 1000;      // the day before
    writeSingle(seed.peer, yesterday);
    writeSingle(0, today);
    // The third message is from today as well, at 09:02:05, yet gets the full date because it is
    // written inside a batch.
    view.beginUpdate();
    writeSingle(seed.peer, today + 120000);
    view.endUpdate();

    const auto headers = blocksOf<TxBlockDateTime>();
    ASSERT_EQ(3u, headers.size());
    EXPECT_EQ(QStringLiteral("2026-03-09 09:00:05"), headers[0]->timeText);
    EXPECT_EQ(QStringLiteral("09:00:05"), headers[1]->timeText);
    EXPECT_EQ(QStringLiteral("2026-03-10 09:02:05"), headers[2]->timeText);
    EXPECT_EQ(headers[1]->timeText, blockOf(headers[1]).text());
    // The message was stored with sender 0; the header has already turned that into the signed-in
    // user's uid and name.
    EXPECT_EQ(kMe, headers[1]->senderUid);
    EXPECT_EQ(QStringLiteral("周明"), headers[1]->headerName);
}

TEST_F(ChatBrowserTest, OthersInAGroupGetTheGreyNameLineAndTighterMargins)
{
    const uint32_t member = seed.members[2];
    // The three messages lie a millisecond apart but come from three senders, and they pass
    // different room types to one view, so their layouts can be compared side by side.
    const Orvan::RoomMsg inGroup = write(seed.group, Orvan::ROOM_TYPE_GROUPCHAT, member, 1, "组里", noonMs());
    const Orvan::RoomMsg ownInGroup =
        write(seed.group, Orvan::ROOM_TYPE_GROUPCHAT, 0, 1, "我说", noonMs() + 1);
    const Orvan::RoomMsg single =
        write(seed.single, Orvan::ROOM_TYPE_CHAT, seed.peer, 1, "单聊", noonMs() + 2);

    const auto names = blocksOfKind(TxPlainBlock);
    ASSERT_EQ(1u, names.size()) << "only another sender in a group gets a name line";
    const QTextBlock nameLine = blockOf(names[0]);
    EXPECT_EQ(QStringLiteral("刘洋"), nameLine.text());
    EXPECT_EQ(46, nameLine.blockFormat().leftMargin());
    // A cursor reports the format of the character before it, so it must step over the first
    // character to read the name's own format.
    QTextCursor inName(nameLine);
    inName.movePosition(QTextCursor::NextCharacter);
    EXPECT_EQ(QColor(128, 128, 128), inName.charFormat().foreground().color());
    EXPECT_EQ(9, inName.charFormat().fontPointSize());
    // The name line has to stand directly above its message, with no paragraph between them.
    EXPECT_EQ(msgBlock(inGroup.id), blockOf(names[0]).next().userData());

    struct Margins {
        // A reference to the id inside one of the messages above, which outlive the loop.
        const std::string& id;
        int top, left, right;
    };
    // The top value is checked for the bottom margin too: 12 under a name line and 24 otherwise.
    // The left and right margins follow the sender: 60 and 56 for own messages, 56 and 30 for
    // others.
    for (const Margins& m : {Margins{inGroup.id, 12, 56, 30}, Margins{ownInGroup.id, 24, 60, 56},
                             Margins{single.id, 24, 56, 30}}) {
        const QTextBlockFormat format = blockOf(msgBlock(m.id)).blockFormat();
        EXPECT_EQ(m.top, format.topMargin()) << m.id;
        EXPECT_EQ(m.top, format.bottomMargin()) << m.id;
        EXPECT_EQ(m.left, format.leftMargin()) << m.id;
        EXPECT_EQ(m.right, format.rightMargin()) << m.id;
    }
    view.show();
    ovtest::saveScreenshot(view.grab().toImage(), QStringLiteral("ChatBrowser-group"));
}

TEST_F(ChatBrowserTest, MentionsBecomeObjectsCarryingTheIdWhoseNameMatches)
{
    Orvan::RoomMsg msg;
    msg.room_id = seed.group;
    msg.from_uid = seed.members[0];
    msg.type = 1;
    msg.time = noonMs();
    msg.text = "请 @王磊 和 @刘洋 看一下";
    msg.at_names = {"王磊", "刘洋"};
    // The uids stand in the opposite order to the names. Pairing them by position would give each
    // mention the other member's id, so the view has to look up whose name matches.
    msg.at_uids = {seed.members[2], seed.members[1]};
    const Orvan::RoomMsg stored = account.message(account.storeMessage(msg).id);
    ChatMsgItem item(Orvan::ROOM_TYPE_GROUPCHAT, &stored);
    view.insertMsg(item);

    const QTextBlock body = blockOf(msgBlock(stored.id));
    std::vector<std::pair<QString, uint32_t>> pieces;
    for (QTextBlock::iterator it = body.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        // The mention travels as a pointer inside the character format; the cast gives null where
        // the property is missing.
        auto* mention =
            qvariant_cast<TxAtSomeBodyData*>(fragment.charFormat().property(TxAtSomeBodyProperty));
        // Plain text may be split into several fragments, so neighbouring ones are joined into a
        // single piece with uid 0. Only a mention starts a piece with a real uid.
        if (fragment.charFormat().objectType() == TxAtSomeBodyObjectType && mention)
            pieces.emplace_back(mention->text, mention->uid);
        else if (!pieces.empty() && pieces.back().second == 0)
            pieces.back().first += fragment.text();
        else
            pieces.emplace_back(fragment.text(), 0);
    }
    const std::vector<std::pair<QString, uint32_t>> expected = {{QStringLiteral("请 "), 0},
                                                                {QStringLiteral("@王磊 "), seed.members[1]},
                                                                {QStringLiteral("和 "), 0},
                                                                {QStringLiteral("@刘洋 "), seed.members[2]},
                                                                {QStringLiteral("看一下"), 0}};
    ASSERT_EQ(expected.size(), pieces.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        // Spaces at the ends are left out of the comparison, so the test does not fix on which
        // side of a mention a space falls.
        EXPECT_EQ(expected[i].first.simplified(), pieces[i].first.simplified()) << i;
        EXPECT_EQ(expected[i].second, pieces[i].second) << i;
    }
}

// The cap of pictures holds for the whole message, around its mentions too.
TEST_F(ChatBrowserTest, AMessageShowsEmoticonPicturesUpToTheCapAcrossItsMentions)
{
    std::string half;
    // Each half holds three quarters of the cap, so neither exceeds it alone but together they
    // reach one and a half times. With a cap of 100 that would be 75 + 75 = 150 emoticons: 100
    // pictures and 50 left as text.
    for (int i = 0; i < kOutsidePictureCap * 3 / 4; ++i)
        half += "[微笑]";
    Orvan::RoomMsg msg;
    msg.room_id = seed.group;
    msg.from_uid = seed.members[0];
    msg.type = 1;
    msg.time = noonMs();
    msg.text = half + "@王磊 " + half;
    msg.at_names = {"王磊"};
    msg.at_uids = {seed.members[1]};
    const Orvan::RoomMsg stored = account.message(account.storeMessage(msg).id);
    ChatMsgItem item(Orvan::ROOM_TYPE_GROUPCHAT, &stored);
    view.insertMsg(item);

    const QTextBlock body = blockOf(msgBlock(stored.id));
    int pictures = 0;
    // Neighbouring pictures with the same format can share one fragment, so characters are added
    // up instead of fragments.
    for (QTextBlock::iterator it = body.begin(); !it.atEnd(); ++it)
        pictures += it.fragment().charFormat().isImageFormat() ? it.fragment().length() : 0;
    EXPECT_EQ(kOutsidePictureCap, pictures);
    EXPECT_EQ(kOutsidePictureCap / 2, body.text().count(QStringLiteral("[微笑]")));
}

TEST_F(ChatBrowserTest, OwnSegmentsWithoutMentionsAreWrittenLikeOwnText)
{
    std::vector<OrvanMsgBlock> segments;
    // The angle brackets in the second segment check that the text is escaped and not read as
    // markup.
    for (const char* text : {"第一段 ", "<第二段>"}) {
        OrvanMsgBlock segment(0);
        segment.setText(text);
        segments.push_back(segment);
    }
    view.insertOwnMsgBlocks("own-blocks", segments, noonMs(), {});
    const QString blocksHtml = view.document()->toHtml();

    // A second, empty view receives the same words as one text with the same id and time, so any
    // difference in the HTML comes from the way of writing.
    ChatBrowser plain;
    plain.insertOwnTextMsg("own-blocks", plainTextToHtml("第一段 <第二段>"), noonMs());
    EXPECT_EQ(plain.document()->toPlainText(), view.document()->toPlainText());
    EXPECT_EQ(plain.document()->toHtml(), blocksHtml);
    ASSERT_NE(msgBlock("own-blocks"), nullptr);
    EXPECT_EQ(kMe, msgBlock("own-blocks")->senderUid);

    // An empty own text writes nothing, not even its header.
    const QString before = view.document()->toHtml();
    // Two minutes later a header would be due, so its absence shows that the empty text is dropped
    // before the header is considered.
    view.insertOwnTextMsg("own-empty", QString(), noonMs() + 120000);
    EXPECT_EQ(before, view.document()->toHtml());
}

TEST_F(ChatBrowserTest, TipsAndLinksKeepTheirParagraphRules)
{
    view.insertVerifyTip(QStringLiteral("您还不是他(她)的好友，请先发送好友验证"),
                         QStringLiteral("发送好友验证"));
    // The link text does not occur in the tip, so there is nothing to turn into a link and the tip
    // stays plain.
    view.insertVerifyTip(QStringLiteral("没有链接的提示"), QStringLiteral("不存在"));
    view.insertTipText(QStringLiteral("警告"), 3);
    const auto tips = blocksOf<TxBlockTipData>();
    ASSERT_EQ(3u, tips.size());
    EXPECT_FALSE(tips[2]->icon.isNull()) << "type 3 has the warning icon";
    EXPECT_TRUE(tips[0]->icon.isNull());

    // Renders each link of a tip as "text|href|names", so one string comparison covers all three.
    auto anchorsIn = [this](const TxBlockData* tip) {
        QStringList anchors;
        const QTextBlock block = blockOf(tip);
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (format.isAnchor())
                anchors << it.fragment().text() + QLatin1Char('|') + format.anchorHref() + QLatin1Char('|') +
                               format.anchorNames().join(QLatin1Char(','));
        }
        return anchors;
    };
    EXPECT_EQ(QStringList{QStringLiteral("发送好友验证|发送好友验证|verify")}, anchorsIn(tips[0]));
    EXPECT_TRUE(anchorsIn(tips[1]).isEmpty());
    const QTextBlock cell = blockOf(tips[0]);
    // The mask strips the vertical alignment bits, which would otherwise upset the comparison.
    EXPECT_EQ(Qt::AlignHCenter, cell.blockFormat().alignment() & Qt::AlignHorizontal_Mask);
    // A cursor has a current table only inside one, so this shows that the tip is laid out in a
    // table cell.
    EXPECT_TRUE(QTextCursor(cell).currentTable() != nullptr);

    view.insertLinkButtonBlock(7, QStringLiteral("查看更多消息"));
    // The block form ends its own paragraph, leaving the insert cursor on a blank one without data
    // where the next message can start.
    const QTextCursor after = view.insertCursor();
    EXPECT_TRUE(after.block().text().isEmpty());
    EXPECT_EQ(nullptr, after.block().userData());
    const auto links = blocksOf<TxBlockLinkButton>();
    ASSERT_EQ(1u, links.size());
    EXPECT_EQ(7, links[0]->itemId);

    view.insertLinkButton(8, QStringLiteral("查看更多回复"));
    const QTextCursor inline_ = view.insertCursor();
    EXPECT_EQ(after.block().position(), inline_.block().position())
        << "the inline link stays on the paragraph";
    // The document stores an inline object as this one placeholder character, so the link is the
    // only thing on the paragraph.
    EXPECT_EQ(QString(QChar::ObjectReplacementCharacter), inline_.block().text());
}

TEST_F(ChatBrowserTest, EveryStoredKindBecomesItsBlockUnderItsHeader)
{
    // Kinds 3, 4, 6, 8 and 10000 as stored by the seed, and a picture whose file is gone.
    const std::vector<std::pair<std::string, int>> kinds = {{seed.card, TxCardBlock},
                                                            {seed.orgCard, TxCardBlock},
                                                            {seed.image, TxImageBlock},
                                                            {seed.html, TxBulletinBlock},
                                                            {seed.reminder, TxReminderBlock}};
    for (const auto& k : kinds) {
        const Orvan::RoomMsg msg = account.message(k.first);
        ChatMsgItem item(Orvan::ROOM_TYPE_CHAT, &msg);
        view.insertMsg(item);
    }
    // Kind 6 stores a path as its text. This one leads nowhere, so the message must still get its
    // block, with the error picture in it.
    const Orvan::RoomMsg gone =
        write(seed.single, Orvan::ROOM_TYPE_CHAT, seed.peer, 6, "/nonexistent/picture.png", noonMs());

    for (const auto& k : kinds) {
        TxBlockData* data = nullptr;
        for (TxBlockData* found : blocksOfKind(k.second)) {
            if (found->msgId == k.first)
                data = found;
        }
        ASSERT_NE(data, nullptr) << k.first;
        // The reminder is the account's own message; the others come from the peer.
        EXPECT_EQ(k.second == TxReminderBlock ? kMe : seed.peer, data->senderUid) << k.first;
    }
    // The peer's four within a minute share a header; the own reminder and
    // the later picture each start one.
    EXPECT_EQ(3u, blocksOf<TxBlockDateTime>().size());
    // Found in document order, so the seeded picture is first and the one without a file second.
    std::vector<TxBlockData*> pictures = blocksOfKind(TxImageBlock);
    ASSERT_EQ(2u, pictures.size());
    EXPECT_TRUE(pictures[0]->imageLoaded());
    EXPECT_FALSE(pictures[1]->imageLoaded());
    EXPECT_EQ(gone.id, pictures[1]->msgId);
    const QTextCharFormat errorPicture = [&] {
        QTextCursor cursor(blockOf(pictures[1]));
        // Steps over the picture, because the cursor reports the format of the character in front
        // of it.
        cursor.movePosition(QTextCursor::NextCharacter);
        return cursor.charFormat();
    }();
    EXPECT_EQ(QStringLiteral(":/Res/ChatFrame/pic_error.png"), errorPicture.toImageFormat().name());
    view.show();
    ovtest::saveScreenshot(view.grab().toImage(), QStringLiteral("ChatBrowser-kinds"));
}

TEST_F(ChatBrowserTest, TheScrollBarShowsOnlyWhileThePointerIsOver)
{
    view.show();
    // Two minutes between messages give each its own header, which makes the content far taller
    // than the 480 pixels of the view.
    for (int i = 0; i < 30; ++i)
        writeSingle(seed.peer, noonMs() + i * 120000);
    EXPECT_FALSE(view.verticalScrollBar()->isVisible());
    // The view sets the bar's policy; how the bar is drawn is the style's.
    QEvent enter(QEvent::Enter);
    // Sent by hand, so the result does not depend on where the real pointer happens to be.
    QApplication::sendEvent(&view, &enter);
    EXPECT_EQ(Qt::ScrollBarAsNeeded, view.verticalScrollBarPolicy());
    // There must be something to scroll, or a bar shown as needed would stay hidden anyway.
    EXPECT_GT(view.verticalScrollBar()->maximum(), 0);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&view, &leave);
    EXPECT_EQ(Qt::ScrollBarAlwaysOff, view.verticalScrollBarPolicy());
    EXPECT_FALSE(view.verticalScrollBar()->isVisible());
}

TEST_F(ChatBrowserTest, AStoredEventIsATipWithoutHeader)
{
    // Kind 0 is an event such as someone joining; it belongs to no sender, hence a tip and no
    // header.
    write(seed.single, Orvan::ROOM_TYPE_CHAT, 0, 0, "李娜加入了群聊", noonMs());
    EXPECT_TRUE(blocksOf<TxBlockDateTime>().empty());
    const auto tips = blocksOf<TxBlockTipData>();
    ASSERT_EQ(1u, tips.size());
    EXPECT_EQ(QStringLiteral("李娜加入了群聊"), blockOf(tips[0]).text());
}

TEST_F(ChatBrowserTest, EndUpdateDropsTheCharacterAfterTheCursorOnlyInABatch)
{
    writeSingle(seed.peer, noonMs());
    const int characters = view.document()->characterCount();
    // Without a beginUpdate before it the call must leave the document alone, or it would eat a
    // character of a shown message.
    view.endUpdate();
    EXPECT_EQ(characters, view.document()->characterCount()) << "no batch: nothing removed";

    // History goes in front of what is shown, the way the windows page it.
    view.beginUpdate();
    EXPECT_FALSE(view.updatesEnabled());
    // A cursor made from the document starts at position 0, so what follows is written in front of
    // the existing message.
    QTextCursor top(view.document());
    view.setInsertCursor(top);
    writeSingle(seed.peer, noonMs() - 3600000);
    // Counted before the batch ends, so the difference of one below is the work of endUpdate
    // alone.
    const int written = view.document()->characterCount();
    view.endUpdate();
    EXPECT_TRUE(view.updatesEnabled());
    EXPECT_EQ(written - 1, view.document()->characterCount());
    EXPECT_EQ(2u, blocksOfKind(TxTextBlock).size());
}

TEST_F(ChatBrowserTest, StateSettersChangeTheRightMessages)
{
    const Orvan::RoomMsg a = writeSingle(0, noonMs(), 0);
    const Orvan::RoomMsg b = writeSingle(0, noonMs() + 1000, 0);
    // Read state -1 marks a message that could not be sent. It stands between the others to show
    // that it is passed over, not that the change stops there.
    const Orvan::RoomMsg failed = writeSingle(0, noonMs() + 2000, -1);
    const Orvan::RoomMsg c = writeSingle(0, noonMs() + 3000, 0);
    ASSERT_EQ(TxBlockData::MarkPeerUnread, msgBlock(a.id)->readState);
    ASSERT_EQ(TxBlockData::MarkFailed, msgBlock(failed.id)->readState);

    // Given one id, the call also changes the own messages before and after it: a, b and c all
    // become 2.
    view.setMsgStateExclusive(b.id, 2);
    EXPECT_EQ(2, msgBlock(a.id)->readState);
    EXPECT_EQ(2, msgBlock(b.id)->readState);
    EXPECT_EQ(2, msgBlock(c.id)->readState);
    EXPECT_EQ(-1, msgBlock(failed.id)->readState) << "a failed message stays failed";

    // This setter, in contrast, touches only the message named, and it accepts the failed state as
    // well.
    view.setMsgState(c.id, -1);
    EXPECT_EQ(-1, msgBlock(c.id)->readState);
    // An id that is not in the view must change nothing; a keeps the 2 it had.
    view.setMsgState("not-shown", 1);
    EXPECT_EQ(2, msgBlock(a.id)->readState);

    // The result is kept in msgVersion, 0 for a failed sending and 1 for a successful one.
    view.setMsgSendResult(a.id, false);
    EXPECT_EQ(0, msgBlock(a.id)->msgVersion);
    view.setMsgSendResult(a.id, true);
    EXPECT_EQ(1, msgBlock(a.id)->msgVersion);
    const std::map<uint32_t, bool> readList = {{seed.members[0], true}, {seed.members[1], false}};
    view.setMsgReadState(b.id, readList);
    EXPECT_EQ(1, msgBlock(b.id)->msgVersion);
    // The list is stored whole, with the members who have not read the message yet as well as
    // those who have.
    EXPECT_EQ(readList, msgBlock(b.id)->readMap);
}

TEST_F(ChatBrowserTest, TheNewMessageStripHidesAtTheBottomOnResizeAndOnClick)
{
    view.show();
    for (int i = 0; i < 40; ++i)
        writeSingle(i % 2 ? 0 : seed.peer, noonMs() + i * 120000);
    QScrollBar* bar = view.verticalScrollBar();
    // The layout may still be going on after the messages are written, so the test waits until
    // there is a range to scroll.
    ASSERT_TRUE(ovtest::waitFor([&] { return bar->maximum() > 0; }));
    view.scrollToTop();
    // The strip does not exist until a message is first announced.
    EXPECT_EQ(nullptr, view.msgToolTip());

    // 200 wide characters cannot fit on one line of a 520 pixel view, so the text has to be cut
    // and end in the ellipsis, U+2026.
    const QString longText = QStringLiteral("李娜：") + QString(200, QChar(0x6d88));
    view.showMsgToolTip(seed.peer, longText);
    ChatMsgToolTip* strip = view.msgToolTip();
    ASSERT_NE(strip, nullptr);
    EXPECT_TRUE(strip->isVisible());
    EXPECT_EQ(27, strip->height());
    EXPECT_EQ(view.viewport()->geometry().bottom(), strip->geometry().bottom());
    EXPECT_EQ(seed.peer, strip->senderId());
    EXPECT_TRUE(strip->shownText().endsWith(QChar(0x2026))) << "elided at the right";
    // The cut text must leave 26 pixels of the strip's width free.
    EXPECT_LE(QFontMetrics(strip->font()).horizontalAdvance(strip->shownText()), strip->width() - 26)
        << strip->shownText().toStdString();
    ovtest::saveScreenshot(view.grab().toImage(), QStringLiteral("ChatBrowser-strip"));

    // Scrolling part of the way keeps it; at the bottom it goes.
    bar->setValue(bar->maximum() / 2);
    EXPECT_TRUE(strip->isVisible());
    bar->setValue(bar->maximum());
    EXPECT_FALSE(strip->isVisible());

    view.scrollToTop();
    view.showMsgToolTip(seed.peer, QStringLiteral("新消息"));
    // Read through the pointer taken earlier: the strip is hidden and used again, not made anew
    // for each message.
    EXPECT_EQ(QStringLiteral("新消息"), strip->shownText());
    view.resize(view.width() + 20, view.height());
    // Hiding after a resize need not happen at once, so this waits where the scrolling checks
    // above do not.
    ASSERT_TRUE(ovtest::waitFor([&] { return !strip->isVisible(); }));

    view.scrollToTop();
    view.showMsgToolTip(seed.peer, QStringLiteral("新消息"));
    QTest::mouseClick(strip, Qt::LeftButton);
    EXPECT_FALSE(strip->isVisible());
    // A click does more than close the strip; it also takes the view down to the newest message.
    EXPECT_EQ(bar->maximum(), bar->value());
}

} // namespace

} // namespace chat_browser_test
