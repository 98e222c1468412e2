#pragma once

#include "client/chat/BaseChatBrowser.h"

#include <string>
#include <vector>

class TxBlockData;
class TxObjectData;

namespace Orvan {
struct RoomMsg;
}

namespace ovtest {

// An offscreen message view (the real BaseChatBrowser: tracker, mention
// clicks, links, Ctrl+C) laid out as the chat window's view lays out
// messages: block margins by kind and sender, the grey name line above
// another sender's message in group and bulletin rooms, and the bubbles,
// avatars and read marks painted under the text. Tests write paragraphs,
// then grab it and read back the block data (rect, buttons, read state)
// that the paint laid out.
class ChatTestView : public BaseChatBrowser {
public:
    explicit ChatTestView(QWidget* parent = nullptr);

    // A message paragraph of that kind for a stored message, its block data
    // filled from the message's view record and its text written as HTML;
    // the sender's photo is asked for at once.
    TxBlockData* writeMessage(const Orvan::RoomMsg& msg, int roomType, int kind = 17);
    // A paragraph with the given block data (owned by the paragraph).
    TxBlockData* writeBlock(TxBlockData* data, const QString& html);
    // A paragraph holding the object (a U+FFFC character of type 4097) with
    // the object as its block data; centred unless it is a message.
    TxObjectData* writeObject(TxObjectData* data);
    // A text message paragraph whose text has a mention of uid after text.
    TxBlockData* writeMention(TxBlockData* data, const QString& text, uint32_t uid, const QString& name);

    // The block data of the message paragraphs, in document order.
    std::vector<TxBlockData*> messageBlocks() const;
    TxBlockData* blockOf(const std::string& msgId) const;
    // Paints the view (laying out what the block data keep) and answers it.
    QImage grabView();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void writeNameLine(const TxBlockData& data);
};

} // namespace ovtest
