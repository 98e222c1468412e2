#pragma once

#include <QString>

#include <cstdint>
#include <string>

namespace Orvan {
struct RoomMsg;
}

// The view record of one stored message: the room type it is shown in, the
// sender shown and his display name. The message is not owned and must
// outlive the record. Built on the stack for each message written. GUI thread.
struct ChatMsgItem {
    // Own messages (sender 0) show the signed-in user; the customer service
    // is "客服"; in the own-devices room every other device is sender 10001.
    ChatMsgItem(int roomType, const Orvan::RoomMsg* msg);
    ~ChatMsgItem();

    // The kind's tag for cards, files, pictures and voice, else the text.
    QString summaryText() const;
    // The text as HTML for the views (plainTextToHtml).
    QString htmlText() const;

    int roomType = 0;
    uint32_t senderId = 0;
    QString senderName;
    const Orvan::RoomMsg* msg = nullptr;
};

// "[名片]" for user and organisation cards (3, 4), "[文件]" (5), "[图片]" (6),
// "[语音]" (7); empty for every other kind.
QString msgKindTag(unsigned int kind);
// The stored name of a user.
QString getUserName(unsigned int uid);
// The stored sender's name of a message; "您" for an own or unknown message;
// empty without a messaging manager.
QString msgSenderName(const std::string& msgId);
