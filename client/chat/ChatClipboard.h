#pragma once

class QTextDocumentFragment;

// Puts a piece of a chat view on the clipboard: as HTML when it shows an
// emoticon picture, else as plain text.
void copyFragment(const QTextDocumentFragment& fragment);
