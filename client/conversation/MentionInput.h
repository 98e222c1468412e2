#pragma once

#include <QString>

#include <cstdint>

class ChatTextEdit;

// Writes an @-mention of the user ("@", the name and a blank) at the input's
// cursor, leaves the cursor after it and gives the input the focus; nothing
// without an input.
void insertMentionAtCursor(ChatTextEdit* input, uint32_t uid, const QString& name);
