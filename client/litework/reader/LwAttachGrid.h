#pragma once

class QRect;

// Where the cells of a reply's attachment strip go: pictures in one row of
// 74 x 74 cells from (5, 5), 79 pixels apart; files in 40-pixel rows of
// cells itemWidth wide, from y 5, or 84 below pictures.

// Whole file cells in a row of a strip that wide; at least one.
int lwAttachColumns(int stripWidth, int itemWidth);
// The k-th picture's cell.
QRect lwPictureCell(int k);
// The j-th file's cell.
QRect lwFileCell(int j, int columns, int itemWidth, bool belowPictures);

// The strip's height. A file strip (mode 0): 50 for one row of files, else
// room for every row (100 for two). A picture strip (mode 1): 84 with
// pictures counted, 0 with nothing counted, and room for the rows of files
// below when it holds files too.
int lwAttachStripHeight(int mode, int pictureCount, int fileCount, int fileItems, int columns);
