// The first block reaching a height of a laid-out document, found by halving:
// a view paints the blocks it shows from there.
#include "client/chat/DocumentBlocks.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace document_blocks_test {

namespace {

// A document of lines, each its own block, laid out at a fixed width.
class DocumentBlocksTest : public ::testing::Test {
protected:
    DocumentBlocksTest()
    {
        QTextCursor cursor(&document);
        for (int i = 0; i < 500; ++i) {
            if (i > 0)
                cursor.insertBlock();
            cursor.insertText(QStringLiteral("line %1").arg(i));
        }
        document.setTextWidth(300);
    }
    // The block a walk from the start finds.
    QTextBlock walked(int y) const
    {
        QAbstractTextDocumentLayout* layout = document.documentLayout();
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
            if (layout->blockBoundingRect(block).bottom() >= y)
                return block;
        }
        return document.lastBlock();
    }
    QTextDocument document;
};

TEST_F(DocumentBlocksTest, findsTheBlockAWalkFromTheStartFinds)
{
    const int height = int(document.size().height());
    for (const int y : {-10, 0, 1, 17, 18, 19, 250, height / 2, height - 1, height, height + 100}) {
        const QTextBlock found = firstBlockReaching(&document, y);
        ASSERT_TRUE(found.isValid()) << y;
        EXPECT_EQ(walked(y).blockNumber(), found.blockNumber()) << "at " << y;
    }
}

TEST(DocumentBlocksEmptyTest, anEmptyDocumentGivesItsOneEmptyBlock)
{
    QTextDocument document;
    EXPECT_EQ(0, firstBlockReaching(&document, 100).blockNumber());
}

} // namespace

} // namespace document_blocks_test
