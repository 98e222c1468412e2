// An attachment of a work or reply: its links follow the file's state, as the
// file-transfer manager records it and as transfer reports change it.
#include "client/litework/reader/LwTxAttachData.h"

#include "client/app/QtOrvanClient.h"
#include "client/framework/Skin.h"
#include "core/db/msgdb/MsgDB.h"
#include "testing/chat/AccountStores_p.h"
#include "testing/contacts/ContactsFixture.h"
#include "testing/gui/PaintRecorder.h"

#include <QPainter>
#include <QTextDocument>
#include <QWidget>

#include <gtest/gtest.h>

namespace lw_tx_attach_data_test {

namespace {

using ovtest::ContactsFixture;
using ovtest::PaintRecorder;

// The call runs during static initialisation, before main starts a test, so the fixture is in
// place by the time a test first asks for QtOrvanClient::instance().
ContactsFixture* const contacts = ContactsFixture::install();

// A test stores a file row or leaves it out, hands a block the bare transfer id, and then reads
// back state, links and drawn output. The blocks are locals of the test bodies, so they are
// destroyed before view and doc, which they are given.
class LwTxAttachDataTest : public ::testing::Test {
protected:
    // Runs once, ahead of the first fixture object, so the skin is ready before a block is built
    // or painted.
    static void SetUpTestSuite() { Skin::instance(true)->init(); }

    // The file row of an attachment, stored as the core stores one it announces.
    static Orvan::FileInfo recorded(const std::string& transId, int finished)
    {
        Orvan::FileInfo file;
        file.file_name = "方案.docx";
        file.trans_id = transId;
        // 1.5 * 1024 * 1024 bytes, which is what the "(1.50MB)" in the expectations is derived
        // from.
        file.file_size = 1572864;
        file.finished = finished;
        file.url = "https://files.example/" + transId;
        // The row goes into the database of the client's account. A block has to find name, size
        // and state there, because listed() gives it nothing but the id.
        ovtest::accountMsgDB(*QtOrvanClient::instance()).SaveFileInfo(file);
        return file;
    }
    // Leaves name, size and state unset, so whatever else the block shows must have come from the
    // recorded row.
    static Orvan::FileInfo listed(const std::string& transId)
    {
        Orvan::FileInfo attachment;
        attachment.trans_id = transId;
        return attachment;
    }
    std::unique_ptr<PaintRecorder> paint(LwTxAttachData& block, int left = 20)
    {
        // The recorder lives on the heap, so handing out the pointer does not move the paint
        // device. The painter is destroyed on return, which ends the painting before the caller
        // reads the record.
        auto rec = std::make_unique<PaintRecorder>(QSize(700, 200));
        QPainter painter(rec.get());
        block.paintBlock(&painter, QRect(left, 50, 600, 20), doc.firstBlock(), 0);
        return rec;
    }
    // Leaves file_size unset. A block that replaced its whole record with a report would lose the
    // size, which the last check of the report test would notice.
    static Orvan::FileInfo report(const std::string& transId, int state,
                                  const std::string& path = std::string())
    {
        Orvan::FileInfo file;
        file.trans_id = transId;
        file.finished = state;
        file.file_name = "方案.docx";
        file.file_path = path;
        return file;
    }
    static Orvan::FileInfoExt progress(double percent)
    {
        Orvan::FileInfoExt ext;
        ext.percent = percent;
        return ext;
    }

    QWidget view;
    QTextDocument doc;
};

TEST_F(LwTxAttachDataTest, theRecordedStateChoosesTheLinksAndTheMark)
{
    // first and second are the ids expected for link 0 and link 1; a second of 0 stands for an
    // inert link.
    struct Case {
        const char* transId;
        int state;
        int first;
        const char* firstCaption;
        int second;
        const char* stateText; // null: a picture
    };
    // The ids are plain numbers here, while later tests use the names: 10 is DownloadId, 12
    // CancelId, 13 OpenId and 15 DownloadAgainId. State 21 expects "(0%)" because no report has
    // brought a percentage yet.
    const Case cases[] = {
        {"t-new", 0, 10, "下载", 11, "(1.50MB)"},       {"t-done", 1, 13, "打开", 14, nullptr},
        {"t-running", 21, 12, "取消", 0, "(0%)"},       {"t-failed", 22, 15, "重新下载", 11, nullptr},
        {"t-stopped", 23, 15, "重新下载", 11, nullptr},
    };
    for (const Case& c : cases) {
        recorded(c.transId, c.state);
        // A new block for each case, so no link or state is carried over from the case before.
        LwTxAttachData block(&view);
        block.refreshFileInfo(listed(c.transId));
        EXPECT_EQ(c.state, block.fileState()) << c.transId;
        EXPECT_EQ("方案.docx", block.fileInfo().file_name);
        EXPECT_EQ(c.first, block.link(0).id) << c.transId;
        EXPECT_EQ(QString::fromUtf8(c.firstCaption), block.link(0).caption);
        EXPECT_EQ(c.second, block.link(1).id) << c.transId;
        // Painted before link(0).rect is read, so the hit test below uses the place the link got
        // in a real paint.
        const auto rec = paint(block);
        if (c.stateText) {
            const PaintRecorder::Text* text = rec->findText(QString::fromUtf8(c.stateText));
            ASSERT_TRUE(text) << c.transId << ": " << rec->allText().toStdString();
            // 20 is the default left of paint(), 17 the room of the icon and 305 that of the name,
            // so the text should start at x = 342, give or take a pixel.
            EXPECT_NEAR(20 + 17 + 305, text->baseline.x(), 1) << "after the icon and the name's room";
            // Adding 1 makes this mean exactly one picture: the state text takes the place of the
            // second one.
            EXPECT_EQ(2u, rec->pictures().size() + 1) << "the attachment icon only";
        } else {
            EXPECT_EQ(2u, rec->pictures().size()) << "the attachment icon and the state mark";
        }
        EXPECT_TRUE(rec->findText(QString::fromUtf8(c.firstCaption)));
        const QRect link = block.link(0).rect;
        // paint() passes 0 as the scroll offset, so viewport and document coordinates coincide and
        // the centre can be used unchanged.
        TxButton* hit = block.hitTest(link.center().x(), link.center().y());
        ASSERT_TRUE(hit);
        EXPECT_EQ(c.first, hit->id);
    }
}

TEST_F(LwTxAttachDataTest, aTransferIdTheManagerDoesNotKnowGivesAnEmptyRecord)
{
    LwTxAttachData block(&view);
    // The block takes over what the manager returns, even an empty record: the id passed in is
    // gone afterwards and the state falls back to 0, which offers the download.
    block.refreshFileInfo(listed("never-recorded"));
    EXPECT_EQ("", block.fileInfo().trans_id);
    EXPECT_EQ(0, block.fileState());
    EXPECT_EQ(LwTxAttachData::DownloadId, block.link(0).id);
    EXPECT_TRUE(paint(block)->findText(QStringLiteral("(0B)")));
}

TEST_F(LwTxAttachDataTest, followsTheReportsOfItsOwnTransfer)
{
    recorded("t-follow", 0);
    LwTxAttachData block(&view);
    block.refreshFileInfo(listed("t-follow"));
    // Sender and receiver live in the same thread, so the connection is direct and the block has
    // handled a report when send() returns. The checks need no event loop.
    QObject::connect(QtOrvanClient::instance(), &QtOrvanClient::fileStatusReport, &block,
                     &LwTxAttachData::slotFileTransfer);
    auto send = [](const Orvan::FileInfo& file, double percent) {
        emit QtOrvanClient::instance()->fileStatusReport(file, progress(percent));
    };

    send(report("another", 21), 50);
    EXPECT_EQ(0, block.fileState()) << "another transfer's report";

    // The percentage is cut, not rounded: 42.9 gives 42, where rounding would give 43.
    send(report("t-follow", 21), 42.9);
    EXPECT_EQ(21, block.fileState());
    EXPECT_EQ(42, block.progress());
    EXPECT_EQ(LwTxAttachData::CancelId, block.link(0).id);
    EXPECT_EQ(0, block.link(1).id);
    auto rec = paint(block);
    EXPECT_TRUE(rec->findText(QStringLiteral("(42%)")));
    EXPECT_FALSE(rec->findText(QStringLiteral("另存为"))) << "the inert second link is not drawn";

    // State 20 is dropped by the slot, percentage included, and the block stays at 21.
    send(report("t-follow", 20), 0);
    EXPECT_EQ(21, block.fileState()) << "other states are not reports the block follows";

    send(report("t-follow", 1, "/tmp/a/方案.docx"), 100);
    EXPECT_EQ(1, block.fileState());
    EXPECT_EQ("/tmp/a/方案.docx", block.fileInfo().file_path);
    EXPECT_EQ(LwTxAttachData::OpenId, block.link(0).id);
    // A shortcut for an unchanged state must not skip the path: 1 follows 1 here, yet the new path
    // has to arrive.
    send(report("t-follow", 1, "/tmp/b/方案.docx"), 100);
    EXPECT_EQ("/tmp/b/方案.docx", block.fileInfo().file_path) << "the path follows even in the same state";

    send(report("t-follow", 23), 0);
    EXPECT_EQ(LwTxAttachData::DownloadAgainId, block.link(0).id);
    // Calls the setter directly, past the slot's choice of states. The links stay as state 23 left
    // them.
    block.setFileState(20);
    EXPECT_EQ(LwTxAttachData::DownloadAgainId, block.link(0).id) << "an unknown state keeps the links";
    // The size still comes from the row recorded at the start, as none of the reports carried one.
    EXPECT_TRUE(paint(block)->findText(QStringLiteral("(1.50MB)")));
}

TEST_F(LwTxAttachDataTest, aReplysAttachmentIsDrawn55PixelsFurtherRight)
{
    recorded("t-offset", 0);
    LwTxAttachData work(&view);
    LwTxAttachData reply(&view);
    work.refreshFileInfo(listed("t-offset"));
    reply.refreshFileInfo(listed("t-offset"));
    reply.xOffset = 55;
    const auto workRec = paint(work);
    const auto replyRec = paint(reply);
    // These two checks stop the test before pictures()[0] would index an empty list.
    ASSERT_FALSE(workRec->pictures().empty());
    ASSERT_FALSE(replyRec->pictures().empty());
    // Comparing the two paints keeps the test independent of where the icon itself stands; the
    // icon and the link must shift by the same 55.
    EXPECT_EQ(55, replyRec->pictures()[0].target.left() - workRec->pictures()[0].target.left());
    EXPECT_EQ(55, reply.link(0).rect.left() - work.link(0).rect.left());
}

} // namespace

} // namespace lw_tx_attach_data_test
