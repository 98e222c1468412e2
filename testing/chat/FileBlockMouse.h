#pragma once

#include <QPoint>

#include <string>

class QTextEdit;
class TxBlockFileData;

namespace ovtest {

// The newest file block of the message in the view; null when it shows none.
TxBlockFileData* fileBlockOf(const QTextEdit& view, const std::string& msgId);

// A file block's buttons as the user meets them: the block scrolled into
// sight and the view painted, so that each button's rectangle is the one on
// the screen; then the pointer moved onto it or a click there on the
// viewport.
class FileBlockMouse {
public:
    FileBlockMouse(QTextEdit& view, const TxBlockFileData& block);

    // The centre of the shown button with that id, in viewport coordinates;
    // a null point when the block shows none.
    QPoint buttonAt(int id) const;
    // False when the block shows no such button.
    bool click(int id) const;
    bool hover(int id) const;

private:
    void paint() const;

    QTextEdit& m_view;
    const TxBlockFileData& m_block;
};

} // namespace ovtest
