#pragma once

#include <QString>

#include <cstdint>
#include <string>
#include <vector>

class OrvanMsgBlock;

// What other windows do in an open conversation window (found through
// chatWndOfRoom and cast to this): read its room type, send as if typed,
// and write messages they sent themselves into its view. The conversation
// windows implement it.
class IChatWnd {
public:
    virtual ~IChatWnd() = default;

    // The Orvan::ROOM_TYPE the window was opened for.
    virtual int chatRoomType() const = 0;
    // Sends as if typed: kind 1 joins the segments, kinds 2 and 6 take the
    // text; other kinds and empty texts send nothing. The window shows and
    // records what it sent.
    virtual void sendMsg(int kind, const std::vector<OrvanMsgBlock>& blocks, const std::string& text) = 0;
    // An own card message sent by another window, read back from the store.
    virtual void insertCardMsg(const std::string& msgId, int64_t time, uint32_t cardUid,
                               const QString& name) = 0;
    virtual void insertOwnBulletinMsg(const std::string& msgId, const QString& html, int64_t time) = 0;
    // flag: false in the user's single chat with himself.
    virtual void insertRelayFileMsg(const std::string& msgId, const QString& path, int64_t time,
                                    bool flag) = 0;
};
