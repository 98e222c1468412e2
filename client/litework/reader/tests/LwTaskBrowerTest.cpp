// The detail view: the document it writes for a task and its replies, the
// paging link, deleting a reply's paragraphs, links reported through the
// tracker, pictures scaled into their box and emoticon tags; the view is saved
// as a picture for review.
#include "client/litework/reader/LwTaskBrower.h"
#include "client/litework/reader/LwDaliyBrower.h"
#include "client/litework/reader/LwKnowBrower.h"

#include "client/app/QtOrvanClient.h"
#include "client/app/User.h"
#include "client/chat/ChatMsgItem.h"
#include "client/chat/TxAtSomeBodyData.h"
#include "client/chat/TxBlockKinds.h"
#include "client/chat/TxReplyReplyData.h"
#include "client/framework/OutsideHtml.h"
#include "client/framework/Skin.h"
#include "client/litework/reader/LwTxAttachData.h"
#include "client/litework/reader/LwTxEndTimeData.h"
#include "client/litework/reader/LwTxHeadData.h"
#include "client/litework/reader/LwTxReplyData.h"
#include "client/litework/reader/LwTxReplyHeadData.h"
#include "core/client/LwBusiness.h"
#include "richcore/rich/RichCore.h"
#include "richcore/text/EmoticonCache.h"
#include "testing/LocalTime.h"
#include "testing/TempDir.h"
#include "testing/TestSelection.h"
#include "testing/chat/AccountStores_p.h"
#include "testing/chat/EmoticonSubset.h"
#include "testing/chat/TrackRecorder.h"
#include "testing/chat/ViewMouse.h"
#include "testing/contacts/ContactsFixture.h"
#include "testing/gui/Screenshots.h"

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QFileInfo>
#include <QRegExp>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace lw_task_brower_test {

namespace {

using ovtest::ContactsFixture;

// The emoticon subset is the rich-text library's, process-wide: only where this file runs.
const std::string kEmoticons =
    ovtest::isSelectedFile(__FILE__) ? ovtest::initEmoticonSubset() : std::string();
// Namespace-scope initialisers in one file run in the order they are written, so this runs after
// kEmoticons and before GoogleTest starts any test. The pointer itself is not read again here; the
// tests use the class's user ids.
ContactsFixture* const contacts = ContactsFixture::install();

// Base for each time in these tests. It is built from local time because the time line is compared
// as local text, such as "2024-03-04 09:41".
const int64_t kCreated = ovtest::localMs(2024, 3, 4, 9, 30);
const int64_t kDay = 24 * 3600 * 1000LL;

// One paragraph as the test reads it back.
struct Para {
    // The defaults describe a paragraph without block data: Qt's userState() is -1 until it is
    // set, and kind and tag stay as they are here. The deletion test relies on this when it
    // expects "-1/0/-1:".
    int kind = -1; // block data kind, -1 none
    int64_t tag = 0;
    int state = -1;
    QString text;
};

// Fixture for the view tests. Its static helpers build tasks, replies and attachments, and turn a
// view's document into a flat list of paragraphs, so that a test can check order, kinds and tags
// without touching the layout.
class LwTaskBrowerTest : public ::testing::Test {
protected:
    // GoogleTest calls this once per suite, not per test. LwTaskBrowerDeleteTest inherits it, so
    // both init() calls run a second time when the two suites share a process.
    static void SetUpTestSuite()
    {
        Skin::instance(true)->init();
        User::instance(true)->init();
    }

    // A task as the work-item core hands it over for display.
    static LWCORE::LW_ARTICLE_DATA task(const std::string& from = "pc")
    {
        // The work id matches the one reply() uses, and there are no files unless a test adds
        // them, so in most views the first attachment paragraph belongs to a reply. The body has
        // two paragraphs, which the layout tests find by their text.
        LWCORE::LW_ARTICLE_DATA w;
        w.type = 1;
        w.workid = 880001;
        w.creatorid = ContactsFixture::kMe;
        w.title = "季度客户回访汇总";
        w.html = "<p>请各位在周五前把回访结论填进共享表格。</p><p>陈静统一汇总后发给销售部。</p>";
        w.from = from;
        w.ctime = kCreated;
        w.expires = kCreated + 10 * kDay;
        w.taskuids = {ContactsFixture::kLiNa, ContactsFixture::kWangLei};
        return w;
    }
    // An attachment as a content lists it, recorded the way the core records
    // the attachments of what it shows.
    static Orvan::FileInfo attachment(const std::string& fid, const std::string& name, int64_t size)
    {
        Orvan::FileInfo file;
        file.trans_id = fid;
        file.file_name = name;
        file.file_size = size;
        // UpdateAttachDb takes a whole reply, so the file travels in an otherwise empty one that
        // is dropped afterwards.
        LWCORE::LW_REPLY_DATA holder;
        holder.files = {file};
        QtOrvanClient::instance()->LwMgr()->UpdateAttachDb(holder);
        return file;
    }
    static LWCORE::LW_REPLY_DATA reply(int64_t id, uint32_t from, const std::string& text)
    {
        LWCORE::LW_REPLY_DATA r;
        r.workid = 880001;
        r.replyid = id;
        r.fromuid = from;
        // Evaluated left to right, this is the last three digits of the id in minutes: reply 11
        // gets 09:30 plus 11 minutes, 09:41. Below id 1000 a higher id therefore means a later
        // reply, which keeps id order and time order the same.
        r.ctime = kCreated + id % 1000 * 60000;
        r.html = text;
        return r;
    }
    // Walks the blocks in document order, so an index into the result is also the block number
    // blockOf() takes. The result is a copy: after the view inserts or removes something, take a
    // new one before using indexes again.
    static std::vector<Para> paragraphs(const LwWorkBrower& view)
    {
        std::vector<Para> out;
        for (QTextBlock b = view.document()->begin(); b.isValid(); b = b.next()) {
            Para p;
            // The static cast relies on all block data in these views deriving from TxBlockData.
            // Tests that need a particular subclass use dynamic_cast on the block instead.
            if (auto* data = static_cast<TxBlockData*>(b.userData())) {
                p.kind = data->kind;
                p.tag = data->itemId;
            }
            p.state = b.userState();
            p.text = b.text();
            out.push_back(p);
        }
        return out;
    }
    // Gives -1 when no paragraph from the given index on has the kind. Check for that before using
    // the result as an index or in index arithmetic.
    static int indexOfKind(const std::vector<Para>& paras, int kind, int from = 0)
    {
        for (size_t i = static_cast<size_t>(from); i < paras.size(); ++i) {
            if (paras[i].kind == kind)
                return static_cast<int>(i);
        }
        return -1;
    }
    // A number outside the document gives an invalid block, whose userData() is null, so the
    // dynamic_cast checks that follow fail cleanly instead of crashing.
    static QTextBlock blockOf(const LwWorkBrower& view, int index)
    {
        return view.document()->findBlockByNumber(index);
    }
    // Reply ids of the author lines, top to bottom.
    static std::vector<int64_t> replyOrder(const LwWorkBrower& view)
    {
        std::vector<int64_t> ids;
        for (const Para& p : paragraphs(view)) {
            // The tag is not enough to count replies: the body, attachment and time line
            // paragraphs carry the same reply id. The author line stands for the reply, so each
            // one is listed once.
            if (p.kind == TxWorkReplyBlock && p.state == LwTxReplyData::AuthorLine)
                ids.push_back(p.tag);
        }
        return ids;
    }
    void show(LwWorkBrower& view)
    {
        view.resize(737, 600);
        view.show();
        // A failed ASSERT returns from this helper alone; the calling test goes on. That is also
        // why the helper has to return void.
        ASSERT_TRUE(ovtest::waitUntil([&] { return view.isVisible(); }));
        view.grab(); // one paint lays the links out
    }

    ovtest::TempDir dir;
};

TEST_F(LwTaskBrowerTest, aTaskIsWrittenTitleHeaderBodyAttachmentsPeriodAndRepliesHeader)
{
    LwTaskBrower view;
    LWCORE::LW_ARTICLE_DATA w = task();
    w.files = {attachment("fid-plan", "方案.docx", 1572864), attachment("fid-sheet", "名单.xlsx", 2048)};
    view.insertWork(w);
    view.insertReplyHeader();
    const std::vector<Para> p = paragraphs(view);

    // Guards the fixed indexes read below. The exact length follows from the later checks: first +
    // 3 + 7 + 2, that is first + 12 paragraphs.
    ASSERT_GE(p.size(), 14u);
    EXPECT_EQ(-1, p[0].kind) << "the cleared document's first paragraph";
    EXPECT_EQ(QStringLiteral("季度客户回访汇总"), p[1].text);
    EXPECT_EQ(TxWorkHeadBlock, p[2].kind);
    EXPECT_TRUE(p[2].text.isEmpty()) << "the header line has its paragraph to itself";
    EXPECT_EQ(QStringLiteral("请各位在周五前把回访结论填进共享表格。"), p[3].text);
    EXPECT_EQ(0, blockOf(view, 3).blockFormat().topMargin()) << "no spacer for a body written on a computer";
    EXPECT_EQ(12, blockOf(view, 2).blockFormat().bottomMargin());
    // The cast yields null both for missing data and for data of another class, so the ASSERT
    // covers the two before the author's name is read.
    auto* head = dynamic_cast<LwTxHeadData*>(blockOf(view, 2).userData());
    ASSERT_TRUE(head);
    EXPECT_EQ(getUserName(ContactsFixture::kMe), head->authorName);

    const int first = indexOfKind(p, TxWorkAttachBlock);
    ASSERT_GT(first, 2);
    EXPECT_EQ(QStringLiteral("方案.docx"), p[first].text);
    EXPECT_EQ(QStringLiteral("名单.xlsx"), p[first + 1].text);
    EXPECT_EQ(20, blockOf(view, first).blockFormat().leftMargin());
    auto* file = dynamic_cast<LwTxAttachData*>(blockOf(view, first).userData());
    ASSERT_TRUE(file);
    EXPECT_EQ("fid-plan", file->fileInfo().trans_id) << "the manager's record of the attachment";
    EXPECT_EQ(LwTxAttachData::DownloadId, file->link(0).id);

    const int period = indexOfKind(p, TxWorkPeriodBlock);
    // The two attachments take first and first + 1 and the empty paragraph first + 2, which puts
    // the period at first + 3. Another attachment in the task would shift this by one.
    EXPECT_EQ(first + 3, period) << "one empty paragraph between";
    const int count = indexOfKind(p, TxWorkReplyHeadBlock);
    EXPECT_EQ(period + 7, count) << "five empty paragraphs and the spacer";
    EXPECT_EQ(10, blockOf(view, count - 1).blockFormat().topMargin());
    EXPECT_EQ(30, blockOf(view, count).blockFormat().leftMargin());
    // The anchor paragraph comes directly after the reply count and ends the document here.
    // Earlier replies are inserted under it, so its place matters to the paging tests.
    EXPECT_EQ(LwWorkBrower::AnchorTag, p[count + 1].tag);
    EXPECT_EQ(count + 2, static_cast<int>(p.size()));
}

// Runs the same task through the three view classes. For tasks and knowledge the spacer depends on
// where the work was written; the daily log has it even from a computer. The period line appears
// for tasks alone.
TEST_F(LwTaskBrowerTest, theKindsDifferInTheSpacerAndThePeriod)
{
    struct Case {
        const char* name;
        // A factory instead of a finished view, so that each case gets a new document and the
        // table can mix classes behind the base pointer.
        std::function<std::unique_ptr<LwWorkBrower>()> make;
        const char* from;
        bool spacer, period;
    };
    const Case cases[] = {
        {"task from pc", [] { return std::make_unique<LwTaskBrower>(); }, "pc", false, true},
        {"task from a phone", [] { return std::make_unique<LwTaskBrower>(); }, "Android", true, true},
        {"knowledge from pc", [] { return std::make_unique<LwKnowBrower>(); }, "pc", false, false},
        {"knowledge from a phone", [] { return std::make_unique<LwKnowBrower>(); }, "iOS", true, false},
        {"daily log from pc", [] { return std::make_unique<LwDaliyBrower>(); }, "pc", true, false},
    };
    for (const Case& c : cases) {
        std::unique_ptr<LwWorkBrower> view = c.make();
        view->insertWork(task(c.from));
        view->insertReplyHeader();
        const std::vector<Para> p = paragraphs(*view);
        EXPECT_EQ(QStringLiteral("请各位在周五前把回访结论填进共享表格。"), p[3].text) << c.name;
        // The spacer is a top margin of 10 on the first body paragraph, not a paragraph of its
        // own, so the body is at index 3 in each case.
        EXPECT_EQ(c.spacer ? 10 : 0, blockOf(*view, 3).blockFormat().topMargin()) << c.name;
        // indexOfKind() gives -1 for a missing period, which compares as false. Index 0 cannot be
        // a hit, because the first paragraph has no block data.
        EXPECT_EQ(c.period, indexOfKind(p, TxWorkPeriodBlock) > 0) << c.name;
        if (!c.period) {
            // Counting up from the reply count: count - 1 is the spacer, count - 2 the empty
            // paragraph and count - 3 the last line of the body.
            const int count = indexOfKind(p, TxWorkReplyHeadBlock);
            EXPECT_TRUE(p[count - 2].text.isEmpty() &&
                        p[count - 3].text == QStringLiteral("陈静统一汇总后发给销售部。"))
                << c.name << ": the replies follow the empty paragraph after the body";
        }
    }
}

TEST_F(LwTaskBrowerTest, repliesAreWrittenOldestFirstUnderTheLinkAndLaterOnesAtTheEnd)
{
    LwTaskBrower view;
    view.insertWork(task());
    view.insertReplyHeader();
    view.insertEarlierReplies(
        {reply(5, ContactsFixture::kLiNa, "五"), reply(6, ContactsFixture::kWangLei, "六")});
    // The second batch is older and must land above the first one. Each batch goes in under the
    // anchor with its own order kept, so 5, 6 and then 3, 4 read as 3, 4, 5, 6; appendReplies()
    // then adds 7 at the end.
    view.insertEarlierReplies({reply(3, ContactsFixture::kLiNa, "三"), reply(4, ContactsFixture::kMe, "四")});
    view.appendReplies({reply(7, ContactsFixture::kMe, "七")});
    EXPECT_EQ((std::vector<int64_t>{3, 4, 5, 6, 7}), replyOrder(view));

    const std::vector<Para> p = paragraphs(view);
    // Expected order from here down: reply count, anchor, paging link, author line of the oldest
    // reply.
    const int anchor = indexOfKind(p, TxWorkReplyHeadBlock) + 1;
    EXPECT_EQ(LwWorkBrower::AnchorTag, p[anchor].tag);
    EXPECT_EQ(LwWorkBrower::MoreRepliesTag, p[anchor + 1].tag) << "the newest link right under the anchor";
    EXPECT_EQ(TxWorkReplyBlock, p[anchor + 2].kind);
    EXPECT_EQ(3, p[anchor + 2].tag);

    // Two batches were inserted and each may have left a link, so the removal is called twice
    // before the check that none is left. The replies around the links must survive it.
    view.removeMoreRepliesLink();
    view.removeMoreRepliesLink();
    for (const Para& para : paragraphs(view))
        EXPECT_NE(LwWorkBrower::MoreRepliesTag, para.tag) << "both links gone";
    EXPECT_EQ((std::vector<int64_t>{3, 4, 5, 6, 7}), replyOrder(view));

    // A reply whose id equals the link's tag is no link.
    view.appendReplies({reply(19, ContactsFixture::kLiNa, "十九")});
    // No link is left at this point, so the call has to change nothing. A search by tag alone
    // would hit reply 19 and take its paragraphs.
    view.removeMoreRepliesLink();
    EXPECT_EQ((std::vector<int64_t>{3, 4, 5, 6, 7, 19}), replyOrder(view));
}

TEST_F(LwTaskBrowerTest, aReplyHasAuthorLineBodyAnswerMentionsAndTimeLine)
{
    LwTaskBrower view;
    view.insertWork(task());
    view.insertReplyHeader();
    LWCORE::LW_REPLY_DATA r = reply(11, ContactsFixture::kLiNa, "@张三 你好");
    // The mention's uid and name come from this list, while the body holds just the typed text.
    // The object that replaces it covers the "@", the name and the space after it, as the check on
    // its text shows.
    r.ats = {{5, "张三"}};
    r.touid = ContactsFixture::kWangLei;
    r.toname = "王磊";
    view.appendReplies({r});

    const std::vector<Para> p = paragraphs(view);
    const int line = indexOfKind(p, TxWorkReplyBlock);
    ASSERT_GT(line, 0);
    EXPECT_EQ(LwTxReplyData::AuthorLine, p[line].state);
    EXPECT_TRUE(p[line].text.startsWith(getUserName(ContactsFixture::kLiNa) + QStringLiteral(" 回复 ")))
        << p[line].text.toStdString();
    EXPECT_EQ(52, blockOf(view, line).blockFormat().leftMargin());
    QTextCursor answered(blockOf(view, line));
    // A cursor's charFormat() describes the character before it. At the end of the block that is
    // the last character of the author line, where the answered person's object sits.
    answered.movePosition(QTextCursor::EndOfBlock);
    auto* to = qvariant_cast<TxReplyReplyData*>(answered.charFormat().property(12));
    ASSERT_TRUE(to);
    EXPECT_EQ(ContactsFixture::kWangLei, to->uid);
    EXPECT_EQ(QStringLiteral("王磊"), to->text);

    EXPECT_EQ(TxTextBlock, p[line + 1].kind);
    EXPECT_EQ(11, p[line + 1].tag);
    EXPECT_TRUE(p[line + 1].text.endsWith(QStringLiteral("你好")));
    QTextCursor mention(blockOf(view, line + 1));
    // One step to the right makes charFormat() describe the first character of the body, which is
    // the mention object.
    mention.movePosition(QTextCursor::NextCharacter);
    auto* at = qvariant_cast<TxAtSomeBodyData*>(mention.charFormat().property(11));
    ASSERT_TRUE(at) << "the mention is an object";
    EXPECT_EQ(5u, at->uid);
    EXPECT_EQ(QStringLiteral("@张三 "), at->text);

    EXPECT_EQ(LwTxReplyData::TimeLine, p[line + 2].state);
    // Reply 11 is dated 11 minutes after kCreated, and 09:30 plus 11 minutes is 09:41.
    EXPECT_EQ(QStringLiteral("2024-03-04 09:41"), p[line + 2].text);
}

TEST_F(LwTaskBrowerTest, deletingAReplyRemovesAllItsParagraphs)
{
    LwTaskBrower view;
    view.insertWork(task());
    view.insertReplyHeader();
    LWCORE::LW_REPLY_DATA big = reply(21, ContactsFixture::kMe, "三个附件");
    big.files = {attachment("r-a", "a.txt", 10), attachment("r-b", "b.txt", 20),
                 attachment("r-c", "c.txt", 30)};
    view.insertEarlierReplies(
        {reply(20, ContactsFixture::kLiNa, "前一条"), big, reply(22, ContactsFixture::kLiNa, "后一条")});
    const size_t before = paragraphs(view).size();
    // The task has no files, so the first attachment paragraph found belongs to reply 21. The
    // document owns this object, so it must not be used after the reply is removed.
    auto* file = dynamic_cast<LwTxAttachData*>(
        blockOf(view, indexOfKind(paragraphs(view), TxWorkAttachBlock)).userData());
    ASSERT_TRUE(file);
    EXPECT_EQ(55, file->xOffset);
    EXPECT_EQ(21, file->itemId);

    view.removeReply(21);
    // Six paragraphs go: the author line, the body, three attachments and the time line.
    EXPECT_EQ(before - 6, paragraphs(view).size());
    EXPECT_EQ((std::vector<int64_t>{20, 22}), replyOrder(view));
    for (const Para& para : paragraphs(view))
        EXPECT_NE(21, para.tag);
}

// A deleted reply leaves none of its paragraphs, whatever it carried.
struct DeletedReply {
    // Becomes the suffix of the generated test name, so it must be unique and made of letters and
    // digits without spaces.
    const char* name;
    std::vector<std::string> imgs;
    int files;
};

class LwTaskBrowerDeleteTest : public LwTaskBrowerTest, public ::testing::WithParamInterface<DeletedReply> {};

TEST_P(LwTaskBrowerDeleteTest, deletingAReplyLeavesNothingOfIt)
{
    LWCORE::LW_REPLY_DATA gone = reply(21, ContactsFixture::kMe, "要删的");
    gone.imgs = GetParam().imgs;
    for (int i = 0; i < GetParam().files; ++i)
        gone.files.push_back(attachment("r-" + std::to_string(i), std::to_string(i) + ".txt", 10));
    // Builds a new view, removes one reply if the id is not 0, and writes each paragraph as
    // "kind/tag/state:text". A view that lost a reply can then be compared with one that did not
    // have it, and a failure shows which paragraph differs. Margins are not part of the text.
    const auto shown = [this](std::vector<LWCORE::LW_REPLY_DATA> replies, int64_t removed) {
        LwTaskBrower view;
        view.insertWork(task());
        view.insertReplyHeader();
        view.insertEarlierReplies(replies);
        if (removed)
            view.removeReply(removed);
        std::vector<std::string> out;
        for (const Para& para : paragraphs(view))
            out.push_back(std::to_string(para.kind) + "/" + std::to_string(para.tag) + "/" +
                          std::to_string(para.state) + ":" + para.text.toStdString());
        return out;
    };
    const auto before = reply(20, ContactsFixture::kLiNa, "前一条");
    const auto after = reply(22, ContactsFixture::kLiNa, "后一条");
    // The removed reply sits between two others here, so a removal that takes too much or too
    // little damages a neighbour or leaves an extra paragraph.
    EXPECT_EQ(shown({before, gone, after}, 21), shown({before, after}, 0));
    // Right after the reply count, and as the document's last paragraphs (one
    // empty paragraph without data ends the document then).
    EXPECT_EQ(shown({gone, after}, 21), shown({after}, 0));
    // The expected list is the view without the reply plus one paragraph with the Para defaults:
    // no data, tag 0, state -1 and no text.
    std::vector<std::string> lastGone = shown({before}, 0);
    lastGone.push_back("-1/0/-1:");
    EXPECT_EQ(shown({before, gone}, 21), lastGone);
}

// The cases vary what lies between the author line and the time line: nothing extra, pictures, a
// picture with files, and many files. The lambda turns each case's name into the test name.
INSTANTIATE_TEST_SUITE_P(
    Replies, LwTaskBrowerDeleteTest,
    ::testing::Values(
        DeletedReply{"textOnly", {}, 0},
        DeletedReply{"picturesNotCached", {"http://img.example/r/1.png", "http://img.example/r/2.png"}, 0},
        DeletedReply{"pictureNotCachedAndFiles", {"http://img.example/r/3.png"}, 2},
        DeletedReply{"manyFiles", {}, 20}),
    [](const ::testing::TestParamInfo<DeletedReply>& info) { return std::string(info.param.name); });

TEST_F(LwTaskBrowerTest, linksAreReportedThroughTheTrackerAndADeletedReplyForgetsTheHover)
{
    LwTaskBrower view;
    view.insertWork(task());
    view.insertReplyHeader();
    view.insertEarlierReplies(
        {reply(31, ContactsFixture::kMe, "我的回复"), reply(32, ContactsFixture::kLiNa, "别人的")});
    show(view);
    // Created after show(), because the links have no rectangles before the first paint. Both
    // helpers refer to the view and are declared after it, so they are destroyed before it.
    ovtest::TrackRecorder track(view);
    ovtest::ViewMouse mouse(view);

    QTextBlock timeLine;
    for (QTextBlock b = view.document()->begin(); b.isValid(); b = b.next()) {
        // Other blocks hold other data classes, for which the cast gives null. Both the id and the
        // state are needed, as the author line of reply 31 may carry the same data class and id.
        auto* data = dynamic_cast<LwTxReplyData*>(b.userData());
        if (data && data->itemId == 31 && b.userState() == LwTxReplyData::TimeLine)
            timeLine = b;
    }
    auto* own = dynamic_cast<LwTxReplyData*>(timeLine.userData());
    // If the loop found nothing, timeLine is an invalid block and own is null, which stops the
    // test here. The reply is the user's own, so deleting it must be offered.
    ASSERT_TRUE(own && own->canDelete());
    const TxButton& remove = *own->buttons[2];
    ASSERT_FALSE(remove.rect.isEmpty());
    // A copied point, not a reference into the button, so it can still be used after the reply and
    // its buttons are gone.
    const QPoint at = mouse.onButton(remove);
    mouse.move(at);
    mouse.press(at);
    mouse.release(at);
    ASSERT_FALSE(track.entries.empty());
    EXPECT_EQ(7, track.entries.back().event);
    EXPECT_EQ(LwTxReplyData::DeleteId, track.entries.back().buttonId);

    // The panel deletes the reply at once: the tracker must not keep its button.
    own->setValid(false);
    // Removing the blocks destroys their data, so own and remove dangle from here on. The next two
    // moves, one beside the old button and one far from it, make the tracker update its hover and
    // would touch a button it had kept.
    view.removeReply(31);
    mouse.move(at + QPoint(1, 1));
    mouse.move(QPoint(5, 5));
    EXPECT_EQ((std::vector<int64_t>{32}), replyOrder(view));
}

TEST_F(LwTaskBrowerTest, withoutRepliesTheLinkAskForEarlierOnesAndAnEmptyAnswerRemovesIt)
{
    LwTaskBrower view;
    // Loading by id writes the reply count and starts the first pull; the answers are then fed in
    // by hand through onReplyPullResult().
    view.loadWork(880002);
    ASSERT_FALSE(view.firstPullId.empty()) << "the newest replies were asked for";
    EXPECT_EQ(880002, view.work.workid);
    const auto countCaption = [&] {
        for (QTextBlock b = view.document()->begin(); b.isValid(); b = b.next()) {
            auto* head = dynamic_cast<LwTxReplyHeadData*>(b.userData());
            if (head && head->mode == LwTxReplyHeadData::CountMode)
                return head->buttons[0]->caption;
        }
        return QString();
    };
    EXPECT_EQ(QStringLiteral("全部0条回复"), countCaption());
    const auto hasLink = [&] {
        for (const Para& p : paragraphs(view)) {
            // The kind is checked as well as the tag, because a reply with id 19 has the same tag
            // as the link.
            if (p.tag == LwWorkBrower::MoreRepliesTag && p.kind == TxInlineObjectBlock)
                return true;
        }
        return false;
    };

    // The work id fits but the pull id is not one this view asked with, so the result must not
    // bring up the link.
    view.onReplyPullResult("a pull of another view", 880002, {});
    EXPECT_FALSE(hasLink()) << "nothing to append";
    // An empty first answer leads to the link and at once to a second pull with an id of its own.
    // An empty answer to that second pull takes the link away again.
    view.onReplyPullResult(view.firstPullId, 880002, {});
    EXPECT_TRUE(hasLink());
    ASSERT_FALSE(view.earlierPullId.empty()) << "earlier replies were asked for at once";
    EXPECT_NE(view.firstPullId, view.earlierPullId);
    view.onReplyPullResult(view.earlierPullId, 880002, {});
    EXPECT_FALSE(hasLink()) << "the server has none earlier";
}

TEST_F(LwTaskBrowerTest, moreRepliesShowTenAtATimeAndTheLastPageAsksTheServer)
{
    LwTaskBrower view;
    view.loadWork(880003);
    // What the first pull result keeps of the store's replies, oldest first.
    for (int64_t id = 1; id <= 25; ++id)
        view.pendingReplyIds.push_back(id);
    // Of 25 waiting ids each call takes ten, leaving 15, then 5, then none. The final order 1 to
    // 25, with each page inserted above the last, means the pages are 16 to 25, 6 to 15 and 1 to
    // 5.
    view.showMoreReplies();
    EXPECT_EQ(15u, view.pendingReplyIds.size());
    view.showMoreReplies();
    EXPECT_EQ(5u, view.pendingReplyIds.size());
    // Kept so that the third call can be shown to start a new pull rather than leave an old id
    // standing.
    const std::string before = view.earlierPullId;
    view.showMoreReplies();
    EXPECT_TRUE(view.pendingReplyIds.empty());
    EXPECT_NE(before, view.earlierPullId) << "the third shows the rest and asks for the next page";
    view.onReplyPullResult(view.earlierPullId, 880003, {});
    std::vector<int64_t> all;
    for (int64_t id = 1; id <= 25; ++id)
        all.push_back(id);
    EXPECT_EQ(all, replyOrder(view));
    for (const Para& p : paragraphs(view))
        EXPECT_FALSE(p.kind == TxInlineObjectBlock) << "the server's answer decides about the link";
    // Replies 19 and 20 carry the link's and the anchor's tags: they are
    // replies all the same, and the anchor stays the replies header's.
    const std::vector<Para> shown = paragraphs(view);
    // Reply 20 has the anchor's tag on its own paragraphs, so the kind is what tells the real
    // anchor apart. Exactly one must remain after the paging.
    EXPECT_EQ(1, std::count_if(shown.begin(), shown.end(), [](const Para& p) {
                  return p.tag == LwWorkBrower::AnchorTag && p.kind == TxWorkReplyHeadBlock;
              }));
}

TEST_F(LwTaskBrowerTest, longFileNamesAreShortenedInTheMiddle)
{
    // 65 characters in all, of which the last five are the extension that has to stay readable.
    // The cut is marked with the single ellipsis character U+2026, not three dots.
    const QString longName = QString(60, QChar(0x6587)) + QStringLiteral(".docx");
    const QString shown = LwWorkBrower::shownFileName(longName);
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral(".docx")));
    EXPECT_EQ(QStringLiteral("短.txt"), LwWorkBrower::shownFileName(QStringLiteral("短.txt")));
}

TEST_F(LwTaskBrowerTest, picturesAreScaledIntoTheirBoxByTheLargerOvershoot)
{
    struct Case {
        QSize picture, scaled;
    };
    // The side that exceeds the box by more pixels is brought to its limit and the other follows
    // in proportion. 400x300 is over by 240 and 210, so the width becomes 160 and the height 120;
    // 300x1000 is over by 140 and 910, so the height becomes 90 and the width 27. 100x50 fits and
    // keeps its size.
    const Case cases[] = {
        {{320, 90}, {160, 45}},    {{100, 180}, {50, 90}},  {{400, 300}, {160, 120}},
        {{1000, 900}, {160, 144}}, {{300, 1000}, {27, 90}}, {{100, 50}, {100, 50}},
    };
    for (const Case& c : cases) {
        QImage picture(c.picture, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        const QString path = QString::fromStdString(dir.file("p.png"));
        ASSERT_TRUE(picture.save(path));
        QImage read;
        EXPECT_TRUE(LwWorkBrower::loadScaledImage(&read, path, 160, 90));
        EXPECT_EQ(c.scaled, read.size()) << c.picture.width() << "x" << c.picture.height();
    }
    // A file that cannot be read is reported by the return value.
    QImage none;
    EXPECT_FALSE(
        LwWorkBrower::loadScaledImage(&none, QString::fromStdString(dir.file("missing.png")), 160, 90));
}

TEST_F(LwTaskBrowerTest, aBodyShowsPicturesUpToTheCap)
{
    LwTaskBrower view;
    LWCORE::LW_ARTICLE_DATA w = task();
    w.html = "<p>";
    // A hundred more pictures than the cap, so the count below shows that the surplus is dropped.
    // The text after them must still arrive.
    for (int i = 0; i < kOutsidePictureCap + 100; ++i)
        w.html += "<img src=\"x\">";
    w.html += "end</p>";
    view.insertWork(w);
    const QString text = view.document()->toPlainText();
    // Qt stores each inline object as one U+FFFC character, so counting these in the plain text
    // counts the pictures.
    EXPECT_EQ(kOutsidePictureCap, text.count(QChar::ObjectReplacementCharacter));
    EXPECT_TRUE(text.contains(QStringLiteral("end")));
}

TEST_F(LwTaskBrowerTest, emoticonTagsBecomeTheirPicturesAndUnknownOnesGo)
{
    const EmoticonCache table(kEmoticons);
    const std::string known = table.getPathFromName("微笑");
    // Without this check an empty path would make a known emoticon look just like an unknown one,
    // and the cases below would prove nothing.
    ASSERT_FALSE(known.empty());
    struct Case {
        std::string body, shown;
    };
    // A known tag becomes its path and an unknown one vanishes, while the text on both sides
    // stays: "a", an unknown tag and "b" give "ab". The src attribute is optional, as the third
    // case shows.
    const Case cases[] = {
        {"<p>早</p><img id=\"微笑\" src=\"x\"/>!", "<p>早</p>" + known + "!"},
        {"a<img id=\"没有\" src=\"x\"/>b", "ab"},
        {"<img id=\"微笑\"/> and <img id=\"再见\"/>", known + " and " + table.getPathFromName("再见")},
        {"<p>no tags</p>", "<p>no tags</p>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.shown, LwWorkBrower::emoticonTagsReplaced(c.body, table)) << c.body;
}

// The pattern and steps the replacement follows, done with the regular
// expression itself, which backtracks over bodies of many tags.
std::string replacedByPattern(const std::string& body, const EmoticonCache& table)
{
    const QString text = QString::fromStdString(body);
    // Both ".*" are greedy and in QRegExp the dot also matches line breaks, so one match reaches
    // from the first fitting "<img" to the last "/>" of the body. The captured id is not used; the
    // group just demands one that is not empty.
    QRegExp tags(QStringLiteral("<img.*id=\\\"([^\"]+)\\\".*/>"));
    const int at = tags.indexIn(text, 0);
    // No match leaves the body as it is, for example a tag closed with ">" when no "/>" follows.
    if (at < 0)
        return body;
    std::string match = tags.cap(0).toStdString();
    const std::string open = "<img id=\"";
    // The search starts over after each replacement, because the text and its positions have
    // changed. Tags not written exactly as "<img id=" stay, even inside the match.
    for (size_t tag = match.find(open); tag != std::string::npos; tag = match.find(open)) {
        const std::string rest = match.substr(tag + open.size());
        // A tag ends at the next ">", wherever that is. In "<img id="微笑" <img id="再见"/> q/>" that
        // is the end of the second tag, so the first swallows it and the path is followed by "
        // q/>".
        const size_t end = rest.find('>');
        if (end == std::string::npos)
            break;
        // The name runs to the next quote of this tag's first id. For a tag with an empty id and
        // then a second one, the pattern matches through the second, but the empty name is looked
        // up.
        match = match.substr(0, tag) + table.getPathFromName(rest.substr(0, rest.find('"'))) +
                rest.substr(end + 1);
    }
    // The match position and length count QString characters, not UTF-8 bytes, so the text is cut
    // first and converted afterwards.
    return text.left(at).toStdString() + match + text.mid(at + tags.matchedLength()).toStdString();
}

TEST_F(LwTaskBrowerTest, emoticonTagsAreReplacedAsThePatternSays)
{
    const EmoticonCache table(kEmoticons);
    // Edge cases where tag and pattern disagree: missing or empty ids, an unclosed quote, a stray
    // "/>" before or after a tag, a missing space, a line break inside an id, capitals, and an
    // unknown long name. "<imgid=" matches the pattern but not the opening text, so it stays
    // unchanged.
    const std::string bodies[] = {
        "<img id=\"微笑\">",
        "<img id=\"微笑\"> <img id=\"再见\">",
        "x<img id=\"\"/>y",
        "<img id=\"\" id=\"微笑\"/>",
        "<img id=\"微笑/>",
        "<img id=\"微笑\"/>\"/>",
        "<imgid=\"微笑\"/>",
        "a/><img id=\"微笑\"/>b/>c",
        "<img src=\"p\"/><b id=\"微笑\">x</b>/>",
        "<img id=\"微笑\" <img id=\"再见\"/> q/>",
        "<img id=\"微\n笑\"/>\n/>",
        "<IMG id=\"微笑\"/>",
        "<img id=\"" + std::string(40, 'a') + "\"/>",
    };
    for (const std::string& body : bodies)
        EXPECT_EQ(replacedByPattern(body, table), LwWorkBrower::emoticonTagsReplaced(body, table)) << body;
}

TEST_F(LwTaskBrowerTest, aTaskWithAttachmentsAndRepliesLooksFinished)
{
    LwTaskBrower view;
    LWCORE::LW_ARTICLE_DATA w = task();
    // The body as the task editor makes it from what the user typed.
    QTextDocument typed;
    typed.setPlainText(
        QStringLiteral("请各位在周五前把本季度回访过的客户名单、回访结论和后续安排填进共享表格。\n"
                       "汇总后由陈静统一发给销售部。"));
    RichCore::SetCustomHead(std::string(), std::string(), std::string());
    // These calls share state inside RichCore: the custom head is cleared, the HTML is parsed, and
    // GetBody() then hands out the body of what was parsed. Changing the order would put something
    // else into the task.
    RichCore::ParseHtml_VKQ(typed.toHtml().toStdString());
    RichCore::GetBody(w.html);
    w.files = {attachment("fid-shot-1", "第二季度客户回访方案.docx", 1572864),
               attachment("fid-shot-2", "客户名单.xlsx", 20480)};
    view.insertWork(w);
    view.insertReplyHeader();
    LWCORE::LW_REPLY_DATA first = reply(41, ContactsFixture::kLiNa, "名单里第三家已经换了联系人，我来更新。");
    first.files = {attachment("fid-shot-3", "新联系人.txt", 512)};
    // A reply picture the core has fetched into its image cache.
    first.imgs = {"https://files.example/lw/contacts-board.png", "https://files.example/lw/not-fetched.png"};
    QImage board(640, 360, QImage::Format_RGB32);
    board.fill(QColor(74, 158, 234));
    // The cache path is derived from the picture's address, so the same string as in first.imgs is
    // needed. The file has to exist before the replies are inserted, since the view looks for it
    // then.
    const std::string cached = QtOrvanClient::instance()->LwMgr()->GetImgCacheFilePath(
        "https://files.example/lw/contacts-board.png");
    ASSERT_FALSE(cached.empty());
    // QImage::save() does not create directories, so the cache folder is made first.
    QDir().mkpath(QFileInfo(QString::fromStdString(cached)).path());
    ASSERT_TRUE(board.save(QString::fromStdString(cached), "PNG"));
    LWCORE::LW_REPLY_DATA second = reply(42, ContactsFixture::kMe, "好的，周四前发我。");
    second.touid = ContactsFixture::kLiNa;
    second.toname = "李娜";
    view.insertEarlierReplies({first, second});
    view.setReplyCount(2);
    view.setReadMembers({ContactsFixture::kLiNa});
    show(view);
    int pictures = 0;
    for (QTextBlock b = view.document()->begin(); b.isValid(); b = b.next()) {
        // A picture is a text fragment with an image format, so this counts the pictures in all
        // paragraphs, not just in the replies.
        for (QTextBlock::iterator it = b.begin(); !it.atEnd(); ++it)
            pictures += it.fragment().charFormat().isImageFormat() ? 1 : 0;
    }
    EXPECT_EQ(1, pictures) << "the cached picture, not the one still to be fetched";
    QDir().mkpath(QStringLiteral("/tmp/shots/lwreader"));
    // The document is taller than the window, so two shots are taken: the task with its header,
    // then the replies at the end.
    for (bool top : {true, false}) {
        if (top)
            view.scrollToTop();
        else
            view.scrollToBottom();
        const QImage shot = view.grab().toImage();
        const QString name =
            top ? QStringLiteral("task-browser-top") : QStringLiteral("task-browser-replies");
        EXPECT_FALSE(ovtest::saveScreenshot(shot, QStringLiteral("lwreader-") + name).isEmpty());
        shot.save(QStringLiteral("/tmp/shots/lwreader/%1.png").arg(name));
    }
}

} // namespace

} // namespace lw_task_brower_test
