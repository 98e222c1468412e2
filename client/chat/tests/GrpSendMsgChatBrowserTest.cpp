// The mass-message view with a signed-in account: the paragraphs of a
// message by kind, the recipients line, failure marks, messages added at
// the top below a link or above the oldest one, the link's removal, batches
// and the frames painted around each message.
#include "client/chat/GrpSendMsgChatBrowser.h"

#include "client/app/User.h"
#include "client/chat/ChatPalette.h"
#include "client/chat/TxBlockButtons.h"
#include "client/chat/TxBlockDateTime.h"
#include "client/chat/TxBlockKinds.h"
#include "client/chat/TxGroupSendMsgData.h"
#include "client/framework/Skin.h"
#include "common/util/OHelperTime.h"
#include "core/db/msgdb/MsgRecords.h"
#include "testing/chat/ChatAccount.h"
#include "testing/chat/EmoticonSubset.h"
#include "testing/gui/Screenshots.h"
#include "testing/gui/SignedInClient.h"

#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <memory>

namespace grp_send_msg_chat_browser_test {

namespace {

// Installed during static initialization, ahead of SetUpTestSuite, which signs the account in
// through it.
ovtest::SignedInClient* const session = ovtest::SignedInClient::install();

const uint32_t kMe = 60171;
// An id that belongs to none of the seeded users, for a recipient whose name cannot be found.
const uint32_t kUnknown = 99999;

// One paragraph of the view: its kind of data (-1 none) and its text.
struct Paragraph {
    int kind;
    QString text;
    bool operator==(const Paragraph& o) const { return kind == o.kind && text == o.text; }
};

// Lets gtest print the paragraphs when a comparison fails. It is found through the namespace of
// Paragraph, so it has to stay in the same one.
std::ostream& operator<<(std::ostream& out, const Paragraph& p)
{
    return out << "{" << p.kind << ", \"" << p.text.toStdString() << "\"}";
}

// Signs in once for the suite and gives each test an empty view. The helpers read the document
// back block by block, so tests compare what was really written, not what the view remembers.
class GrpSendMsgChatBrowserTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ovtest::initEmoticonSubset();
        Skin::instance(true)->init();
        ASSERT_TRUE(account.signIn(*session, "13600006171", kMe, "周明"));
        seed = account.seedStandard();
        picture = account.writePicture("mass-picture", 120, 60, QColor("#4a9eea"));
    }
    static void TearDownTestSuite()
    {
        // Takes over the user object so that it is deleted at the closing brace, after signOut()
        // has run.
        std::unique_ptr<User> gone(User::instance(false));
        session->signOut();
    }

    // Tests also call this themselves to start over with an empty view; the old view is destroyed,
    // so blocks and data pointers taken from it must not be used afterwards.
    void SetUp() override
    {
        view = std::make_unique<GrpSendMsgChatBrowser>();
        view->resize(560, 600);
    }

    // A mass message as the history reads it: recipients in mass_uids.
    static Orvan::RoomMsg mass(const std::string& id, int kind, const std::string& text, int64_t time,
                               std::vector<uint32_t> uids = {}, int read = 0)
    {
        Orvan::RoomMsg msg;
        msg.id = id;
        msg.type = kind;
        msg.text = text;
        msg.time = time;
        msg.read = read;
        // Without explicit recipients the message goes to two seeded members, which is why most
        // tests expect "群发给2人：".
        msg.mass_uids = uids.empty() ? std::vector<uint32_t>{seed.members[0], seed.members[1]} : uids;
        return msg;
    }

    std::vector<Paragraph> paragraphs() const
    {
        std::vector<Paragraph> out;
        for (QTextBlock b = view->document()->begin(); b.isValid(); b = b.next()) {
            // The cast is unchecked: it relies on all block data in this view deriving from
            // TxBlockData. A block without data gives null and is listed as kind -1.
            const auto* data = static_cast<TxBlockData*>(b.userData());
            out.push_back({data ? data->kind : -1, b.text()});
        }
        return out;
    }
    // The message ids of the headers, top to bottom.
    std::vector<std::string> headerIds() const
    {
        std::vector<std::string> ids;
        for (QTextBlock b = view->document()->begin(); b.isValid(); b = b.next()) {
            const auto* data = static_cast<TxBlockData*>(b.userData());
            if (data && data->kind == TxDateTimeBlock)
                ids.push_back(data->msgId);
        }
        return ids;
    }
    // Gives the first block of that kind and message, or an invalid block if there is none, so
    // callers check isValid() where a missing block should be told apart.
    QTextBlock blockOfKind(int kind, const std::string& msgId) const
    {
        for (QTextBlock b = view->document()->begin(); b.isValid(); b = b.next()) {
            const auto* data = static_cast<TxBlockData*>(b.userData());
            if (data && data->kind == kind && data->msgId == msgId)
                return b;
        }
        return QTextBlock();
    }
    // The names are not plain text but an object embedded in the line. The walk goes through the
    // fragments to the one whose format carries that object and takes the data pointer from it;
    // the result is null if there is none or it is of another type.
    static TxGroupSendMsgData* recipientsOf(const QTextBlock& line)
    {
        for (QTextBlock::iterator it = line.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (format.objectType() == TxChatObjectType)
                return dynamic_cast<TxGroupSendMsgData*>(
                    format.property(TxChatObjectProperty).value<TxBlockData*>());
        }
        return nullptr;
    }
    // The warning icons in the paragraph with their tooltips.
    static QStringList warningIcons(const QTextBlock& block)
    {
        QStringList tips;
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            // The icon is told from other pictures, such as emoticons, by its image name.
            if (format.isImageFormat() && format.toImageFormat().name() == "WarningIcon")
                tips << format.toolTip();
        }
        return tips;
    }
    // The header text expected for a message: two blanks, then the time, as these messages show no
    // sender name.
    static QString time(int64_t ms) { return "  " + QString::fromStdString(OHelper::FormatTimeMs(ms, false)); }

    static ovtest::ChatAccount account;
    static ovtest::ChatAccount::Seed seed;
    static std::string picture;
    std::unique_ptr<GrpSendMsgChatBrowser> view;
};

ovtest::ChatAccount GrpSendMsgChatBrowserTest::account;
ovtest::ChatAccount::Seed GrpSendMsgChatBrowserTest::seed;
std::string GrpSendMsgChatBrowserTest::picture;

const int64_t kT0 = 1773100000000; // 2026-03-10

TEST_F(GrpSendMsgChatBrowserTest, aMessageIsHeaderRecipientsContentAndButtonRowByKind)
{
    struct Case {
        int kind;
        std::string text;
        int contentKind; // -1: a paragraph without data
        QString contentText;
    };
    // In a block's text Qt puts this one character in place of a picture or embedded object, so it
    // can be counted and compared like a letter.
    const QString object(QChar::ObjectReplacementCharacter);
    const std::vector<Case> cases = {
        {1, "周五前交周报", -1, "周五前交周报"},
        {2, "[大笑]", -1, object}, // the emoticon's picture
        {5, "周报.docx", TxFileBlock, object},
        {6, picture, TxImageBlock, object},
        {7, "", TxAudioBlock, object},
        {3, "1", -1, ""}, // a card: no content
    };
    // Collects one message of each kind for the screenshot, while the checks use a view holding a
    // single message.
    GrpSendMsgChatBrowser all;
    all.resize(560, 1100);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // Without a fresh view the paragraphs of the earlier kinds would still be there and the
        // exact comparison below would fail.
        SetUp();
        const std::string id = "m" + std::to_string(c.kind);
        view->appendMsg(mass(id, c.kind, c.text, kT0));
        all.appendMsg(mass(id, c.kind, c.text, kT0 + c.kind * 1000));
        // One message makes four paragraphs, and an empty one without data closes the document.
        // For kind 1 that is the time, the recipients, "周五前交周报", the button row and the empty end.
        const std::vector<Paragraph> expected = {{TxDateTimeBlock, time(kT0)},
                                                 {-1, "群发给2人：" + object},
                                                 {c.contentKind, c.contentText},
                                                 {TxButtonsBlock, object},
                                                 {-1, ""}};
        EXPECT_EQ(paragraphs(), expected);
        const QTextBlock row = blockOfKind(TxButtonsBlock, id);
        ASSERT_TRUE(row.isValid());
        auto* buttons = static_cast<TxBlockButtons*>(row.userData());
        EXPECT_EQ(buttons->msg().id, id);
        ASSERT_EQ(buttons->buttons.size(), 1u);
        EXPECT_EQ(buttons->buttons[0]->id, 16);
        EXPECT_EQ(row.blockFormat().alignment(), Qt::AlignRight);
        EXPECT_TRUE(warningIcons(row).isEmpty());
    }
    ovtest::saveScreenshot(all.grab().toImage(), "GrpSendMsgChatBrowser-kinds");
}

TEST_F(GrpSendMsgChatBrowserTest, recipientsLineCountsOnlyKnownUsersAndJoinsTheirNames)
{
    // Four recipients, one of them unknown: the line counts 3 and lists three names, so the count
    // and the names agree.
    view->appendMsg(mass("known", 1, "通知", kT0, {seed.members[0], kUnknown, seed.members[2], seed.members[4]}));
    // The recipients line has no block data to search for, so it is reached as the block right
    // after the header.
    const QTextBlock line = blockOfKind(TxDateTimeBlock, "known").next();
    EXPECT_TRUE(line.text().startsWith("群发给3人："));
    TxGroupSendMsgData* names = recipientsOf(line);
    ASSERT_TRUE(names);
    EXPECT_EQ(names->prefixText, "群发给3人：");
    // Pinyin order of the names.
    EXPECT_EQ(names->text, "李娜、刘洋、赵强");
    EXPECT_EQ(names->leftMargin, 35);
    EXPECT_EQ(names->rightMargin, 30);
    // The header shows no sender name, only two blanks and the time.
    const auto* header = static_cast<TxBlockDateTime*>(blockOfKind(TxDateTimeBlock, "known").userData());
    EXPECT_TRUE(header->headerName.isEmpty());
    EXPECT_EQ(header->senderUid, 0u);
}

TEST_F(GrpSendMsgChatBrowserTest, aFailedMessageShowsTheWarningBeforeItsButtonAndLaterFailuresAddIt)
{
    // A read value of -1 marks the message as already failed when it is added, so its icon is
    // written along with the row.
    view->appendMsg(mass("failed", 1, "一", kT0, {}, -1));
    view->appendMsg(mass("sent", 1, "二", kT0 + 1000));
    view->appendMsg(mass("late", 1, "三", kT0 + 2000));
    const QTextBlock failed = blockOfKind(TxButtonsBlock, "failed");
    EXPECT_EQ(warningIcons(failed), QStringList{"发送失败"});
    // The icon comes first, then the button.
    EXPECT_TRUE(failed.text().startsWith(QChar::ObjectReplacementCharacter));
    // Two embedded objects: one icon and one button.
    EXPECT_EQ(failed.text().count(QChar::ObjectReplacementCharacter), 2);
    EXPECT_EQ(static_cast<TxBlockData*>(failed.userData())->readState, -1);

    // This message is already on show, so the icon has to be put into its existing row and the
    // row's data changed to -1 as well.
    view->markSendFailed("late");
    view->markSendFailed("late"); // a second report adds nothing
    EXPECT_EQ(warningIcons(blockOfKind(TxButtonsBlock, "late")), QStringList{"发送失败"});
    EXPECT_EQ(static_cast<TxBlockData*>(blockOfKind(TxButtonsBlock, "late").userData())->readState, -1);
    // Marking one message must leave its neighbours alone, whether sent or already marked.
    EXPECT_TRUE(warningIcons(blockOfKind(TxButtonsBlock, "sent")).isEmpty());
    EXPECT_EQ(warningIcons(blockOfKind(TxButtonsBlock, "failed")).size(), 1);
    ovtest::saveScreenshot(view->grab().toImage(), "GrpSendMsgChatBrowser-failed");
}

TEST_F(GrpSendMsgChatBrowserTest, olderMessagesGoBelowTheLinkOrAtTheTopAndEveryHeaderKeepsItsData)
{
    // Without a link: each older one on top of the last.
    view->prependMsg(mass("c", 1, "三", kT0 + 2000));
    // The middle message is a picture, so an insertion above embedded content is covered as well
    // as one above text.
    view->prependMsg(mass("b", 6, picture, kT0 + 1000));
    view->prependMsg(mass("a", 1, "一", kT0));
    view->appendMsg(mass("d", 1, "四", kT0 + 3000));
    EXPECT_EQ(headerIds(), (std::vector<std::string>{"a", "b", "c", "d"}));
    // Every message stays whole: header, recipients, content, buttons.
    for (const std::string id : {"a", "b", "c", "d"}) {
        const QTextBlock header = blockOfKind(TxDateTimeBlock, id);
        ASSERT_TRUE(header.isValid()) << id;
        EXPECT_TRUE(header.next().text().startsWith("群发给2人：")) << id;
        // Three steps from the header lead past the recipients and the content to the button row.
        // Comparing the data pointers shows it is this message's own row and not that of a
        // neighbour.
        EXPECT_EQ(header.next().next().next().userData(), blockOfKind(TxButtonsBlock, id).userData()) << id;
    }
    EXPECT_EQ(blockOfKind(TxDateTimeBlock, "c").text(), time(kT0 + 2000));
    // Adding at either end must leave the empty closing paragraph last.
    EXPECT_EQ(paragraphs().back(), (Paragraph{-1, ""}));

    // With the link to older messages on top: below it.
    SetUp();
    view->insertLinkButtonBlock(1, "查看更多消息");
    view->prependMsg(mass("y", 1, "新", kT0 + 1000));
    view->prependMsg(mass("x", 1, "旧", kT0));
    // Taken after both messages were added, so it shows that the link is still the top block.
    const QTextBlock first = view->document()->begin();
    ASSERT_EQ(static_cast<TxBlockData*>(first.userData())->kind, TxInlineObjectBlock);
    EXPECT_EQ(headerIds(), (std::vector<std::string>{"x", "y"}));
    // The older message directly follows the link, with no empty paragraph between them.
    EXPECT_EQ(static_cast<TxBlockData*>(first.next().userData())->msgId, "x");

    // The link goes; the oldest message moves up whole.
    view->removeFirstBlock();
    // Deleting a paragraph in a text document joins it with the next one, so the header's data
    // could be lost with the link. Kind and text are both checked on what is now the top block.
    EXPECT_EQ(static_cast<TxBlockData*>(view->document()->begin().userData())->kind, TxDateTimeBlock);
    EXPECT_EQ(view->document()->begin().text(), time(kT0));
    EXPECT_EQ(headerIds(), (std::vector<std::string>{"x", "y"}));
    // Adding at the end must still work after the top block was removed.
    view->appendMsg(mass("z", 1, "最新", kT0 + 2000));
    EXPECT_EQ(headerIds(), (std::vector<std::string>{"x", "y", "z"}));
}

TEST_F(GrpSendMsgChatBrowserTest, endUpdateWithoutBeginChangesNothingAndABatchWritesAllItsMessages)
{
    view->appendMsg(mass("a", 1, "一", kT0));
    const std::vector<Paragraph> before = paragraphs();
    // An end without a begin must neither alter the text nor switch updates off.
    view->endUpdate();
    EXPECT_EQ(paragraphs(), before);
    EXPECT_TRUE(view->updatesEnabled());

    view->beginUpdate();
    EXPECT_FALSE(view->updatesEnabled());
    // The text is checked only after endUpdate(), so the test does not depend on whether a batch
    // writes at once or at its end.
    view->prependMsg(mass("older", 1, "零", kT0 - 1000));
    view->endUpdate();
    EXPECT_TRUE(view->updatesEnabled());
    EXPECT_FALSE(view->inBatch());
    EXPECT_EQ(headerIds(), (std::vector<std::string>{"older", "a"}));
    EXPECT_EQ(paragraphs().back(), (Paragraph{-1, ""}));
}

TEST_F(GrpSendMsgChatBrowserTest, eachMessageIsFramedAcrossTheViewWithItsRecipientsOnAGreyBand)
{
    for (int i = 0; i < 3; ++i)
        view->appendMsg(mass("f" + std::to_string(i), 1, "第" + std::to_string(i) + "条", kT0 + i * 1000));
    // With the view scrolled to the top, document positions are viewport positions, and the block
    // rectangles below can be used as pixels.
    view->scrollToTop();
    const QImage shot = view->grab().toImage();
    ovtest::saveScreenshot(shot, "GrpSendMsgChatBrowser-frames");
    const ChatPalette* palette = ChatPalette::instance();
    QAbstractTextDocumentLayout* layout = view->document()->documentLayout();
    const int width = view->width() - view->verticalScrollBar()->width();
    // The picture is of the whole view, while the blocks are placed within its viewport, so this
    // offset is added to each sampled point.
    const QPoint offset = view->viewport()->mapTo(view.get(), QPoint(0, 0));
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const std::string id = "f" + std::to_string(i);
        const QRect line = layout->blockBoundingRect(blockOfKind(TxDateTimeBlock, id).next()).toRect();
        const QRect row = layout->blockBoundingRect(blockOfKind(TxButtonsBlock, id)).toRect();
        // Frame edges: 10 px outside the text area, from 6 px above the
        // recipients to 10 px below the button row.
        const int left = line.left() + 35 - 10;
        // The 30 px right margin less the 10 px overhang puts this at line.left() + width - 20.
        // With a width of 540, for example, that is 520 px from the line's left.
        const int right = line.left() + width - 1 - 30 + 10 + 1; // the outline lies past the right edge
        const int top = line.top() - 6;
        // QRect::bottom() is the last row inside the rectangle, and the outline lies one pixel
        // beyond the 10 px gap.
        const int bottom = row.bottom() + 10 + 1;
        // Halfway between the recipients and the button row, so the side samples hit the frame
        // line away from the grey band and the corners.
        const int middle = (line.bottom() + row.top()) / 2;
        EXPECT_EQ(QColor(shot.pixel(offset + QPoint(left, middle))), palette->frame);
        EXPECT_EQ(QColor(shot.pixel(offset + QPoint(right, middle))), palette->frame);
        EXPECT_EQ(QColor(shot.pixel(offset + QPoint((left + right) / 2, top))), palette->frame);
        EXPECT_EQ(QColor(shot.pixel(offset + QPoint((left + right) / 2, bottom))), palette->frame);
        // The band behind the recipients, right of their names.
        EXPECT_EQ(QColor(shot.pixel(offset + QPoint(right - 3, line.top()))), palette->headerFill);
        // Outside the frame the view stays white.
        EXPECT_EQ(QColor(shot.pixel(offset + QPoint(left - 4, middle))), QColor(Qt::white));
    }
}

} // namespace

} // namespace grp_send_msg_chat_browser_test
