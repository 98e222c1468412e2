/*
 * Finds the first block reaching a height by binary search, which relies on block bottoms growing
 * down the document.
 */
#include "client/chat/DocumentBlocks.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextDocument>

QTextBlock firstBlockReaching(const QTextDocument* document, int y)
{
    QAbstractTextDocumentLayout* layout = document->documentLayout();
    int low = 0;
    int high = document->blockCount() - 1;
    while (low < high) {
        // Rounding down keeps middle below high, so the range shrinks each round.
        const int middle = low + (high - low) / 2;
        if (layout->blockBoundingRect(document->findBlockByNumber(middle)).bottom() < y)
            low = middle + 1;
        else
            high = middle;
    }
    return document->findBlockByNumber(low);
}
