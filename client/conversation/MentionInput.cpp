/*
 * Inserts an @-mention into a chat input through the input's mention object.
 */
#include "client/conversation/MentionInput.h"

#include "client/chat/ChatTextEdit.h"
#include "client/chat/TxAtSomeBodyObject.h"

#include <QTextCursor>

void insertMentionAtCursor(ChatTextEdit* input, uint32_t uid, const QString& name)
{
    if (!input)
        return;
    QTextCursor cursor = input->textCursor();
    input->mentionObject()->insertMention(cursor, uid, name, true);
    // textCursor() returned a copy, so the input moves its own cursor only when the changed one is
    // set back.
    input->setTextCursor(cursor);
    input->setFocus();
}
