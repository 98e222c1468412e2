#pragma once

class QImage;
class QString;
class QTextDocumentFragment;

// Puts a piece of a chat view on the clipboard: as HTML when it shows an
// emoticon picture, else as plain text.
void copyFragment(const QTextDocumentFragment& fragment);
// The picture file (format read from its content); a null image when it
// cannot be read.
QImage readPicture(const QString& path);
