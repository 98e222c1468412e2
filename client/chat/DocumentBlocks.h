#pragma once

class QTextBlock;
class QTextDocument;

// The first block of a laid-out document whose bounding rectangle reaches
// down to y (document coordinates) or below, found by halving the blocks
// rather than walking them: a view paints what it shows, not the whole
// history above it. The last block when none does; invalid for an empty
// document.
QTextBlock firstBlockReaching(const QTextDocument* document, int y);
