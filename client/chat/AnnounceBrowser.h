#pragma once

#include "client/chat/ChatBrowser.h"

// The view of a bulletin room: every bulletin as a card, its header (the
// publisher's name and time, indented past the avatar) and its body on a
// skinned background, with the publisher's avatar at the card's top left.
// Headers are never grouped and carry no sender-name line. GUI thread.
class AnnounceBrowser : public ChatBrowser {
    Q_OBJECT
public:
    explicit AnnounceBrowser(QWidget* parent = nullptr);
    ~AnnounceBrowser() override;

    // Emptying the document also resets its margins: the cards' indent stays.
    void clearMsgs() override;

    void insertMsgHeader(std::string msgId, uint32_t senderUid, const QString& senderName,
                         int64_t timeMs) override;
    void formatBlock(QTextBlockFormat& format, TxBlockData* data) override;
    void applyBlock(QTextBlockFormat& format, TxBlockData* data) override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void setRootMargin();
};
