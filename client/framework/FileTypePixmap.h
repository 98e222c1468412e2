#pragma once

class QPixmap;
class QString;

// The icon that file lists, transfer lists and attachment cards show for a
// file, chosen by the name's extension.

// 1 text, 2 document, 3 spreadsheet, 4 presentation, 5 archive, 6 picture,
// 7 PDF, 8 media, 0 any other. The extension is the part after the last "."
// (the whole name without one), compared as it is, case included.
int fileTypeOf(const QString& fileName);

// ":/Res/FileTransfer/FileIcon/" + "files.png" for a folder, else the icon of
// the name's type ("other.png" for type 0).
QPixmap fileTypePixmap(const QString& fileName, bool isFolder);
