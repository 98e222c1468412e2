/*
 * Finds a message's file block in a text view and drives its buttons with mouse events. Click and
 * hover both go through buttonAt, which repaints the view before it reads a rectangle, so the
 * point fits the current scroll position. A null point tells them that the button is not shown,
 * and they return false.
 */
#include "testing/chat/FileBlockMouse.h"

#include "client/chat/TxBlockFileData.h"
#include "client/chat/TxBlockKinds.h"
#include "client/chat/TxButton.h"
#include "testing/chat/ViewMouse.h"

#include <QTest>
#include <QTextBlock>
#include <QTextEdit>

namespace ovtest {

TxBlockFileData* fileBlockOf(const QTextEdit& view, const std::string& msgId)
{
    // Walking back from the last block makes the newest match win when one message has several
    // file blocks.
    for (QTextBlock block = view.document()->lastBlock(); block.isValid(); block = block.previous()) {
        auto* data = static_cast<TxBlockData*>(block.userData());
        if (data && data->kind == TxFileBlock && data->msgId == msgId)
            return static_cast<TxBlockFileData*>(data);
    }
    return nullptr;
}

FileBlockMouse::FileBlockMouse(QTextEdit& view, const TxBlockFileData& block) : m_view(view), m_block(block)
{}

void FileBlockMouse::paint() const
{
    for (QTextBlock block = m_view.document()->begin(); block.isValid(); block = block.next()) {
        if (block.userData() == static_cast<const QTextBlockUserData*>(&m_block)) {
            QTextCursor cursor(block);
            // ensureCursorVisible scrolls to the text cursor, so the cursor has to move into the
            // block first; the view's earlier cursor and selection are lost.
            m_view.setTextCursor(cursor);
            m_view.ensureCursorVisible();
            break;
        }
    }
    // The buttons take their rectangles while the block is drawn.
    m_view.viewport()->grab();
}

QPoint FileBlockMouse::buttonAt(int id) const
{
    paint();
    for (const auto& button : m_block.buttons) {
        // An empty rectangle means that the paint did not lay the button out, so it counts as not
        // shown.
        if (button && button->id == id && !button->rect.isEmpty())
            return ViewMouse(m_view).onButton(*button);
    }
    return QPoint();
}

bool FileBlockMouse::click(int id) const
{
    const QPoint at = buttonAt(id);
    if (at.isNull())
        return false;
    QTest::mouseClick(m_view.viewport(), Qt::LeftButton, Qt::NoModifier, at);
    return true;
}

bool FileBlockMouse::hover(int id) const
{
    const QPoint at = buttonAt(id);
    if (at.isNull())
        return false;
    ViewMouse(m_view).move(at);
    return true;
}

} // namespace ovtest
