/*
 * Keeps what a paragraph knows about its message and answers questions about its geometry.
 * setMsgItem copies the message and derives the read mark from the kind of room and the stored
 * read value. The hit methods test the rectangles currently held by the two buttons, so they
 * depend on a layout having set them. Subclasses replace the painting and hitTest.
 */
#include "client/chat/TxBlockData.h"

#include "client/chat/ChatMsgItem.h"
#include "client/chat/TxAtSomeBodyData.h"
#include "client/chat/TxBlockKinds.h"
#include "client/chat/TxReplyReplyData.h"
#include "client/framework/SignedInUid.h"
#include "core/db/msgdb/MsgRecords.h"
#include "core/im/IMJid.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

TxBlockData::TxBlockData(int blockKind, QObject* chatView)
    : kind(blockKind), view(chatView), avatarButton(AvatarButtonId), readButton(ReadButtonId)
{}

TxBlockData::~TxBlockData() = default;

TxButton* TxBlockData::hitTest(int, int)
{
    return nullptr;
}

void TxBlockData::paint(QPainter* painter, const QRect& blockRect, const QTextBlock& block)
{
    paintBubble(painter, blockRect, block);
}

void TxBlockData::setMsgItem(const ChatMsgItem& item)
{
    const Orvan::RoomMsg& msg = *item.msg;
    roomType = item.roomType;
    senderUid = item.senderId;
    senderName = item.senderName;
    msgId = msg.id;
    roomId = msg.room_id;
    time = msg.time;
    // The peer's read state applies in a single chat with somebody else.
    if (roomType == Orvan::ROOM_TYPE_CHAT && JidToUid(roomId) != signedInUid())
        noPeerRead = 0;
    // A negative value means the message failed. The return also skips the group's read list; a
    // file block keeps its readState.
    if (msg.read < 0) {
        if (kind != TxFileBlock)
            readState = MarkFailed;
        return;
    }
    if (noPeerRead == 0) {
        if (msg.read == 1)
            readState = MarkPeerRead;
        else if (msg.read == 0)
            readState = MarkPeerUnread;
    }
    if (roomType == Orvan::ROOM_TYPE_GROUPCHAT) {
        // The group mark depends on the read value, but the member list is copied for every group
        // message that gets this far.
        if (msg.read == MarkGroup)
            readState = MarkGroup;
        readMap = msg.member_read;
        // The store tells whether the message's version carries a read list.
        msgVersion = msg.show_grp_read ? 1 : 0;
    }
}

TxBlockData* TxBlockData::of(const QTextBlock& block)
{
    // The cast is unchecked: user data set on these blocks must derive from TxBlockData.
    return block.isValid() ? static_cast<TxBlockData*>(block.userData()) : nullptr;
}

void TxBlockData::setRect(const QRect& blockRect, const QTextBlock& block)
{
    int lines = 0;
    rect = blockRect;
    // QRect's right edge is inclusive, so left 10 and a text width of 100 give right 110 and a
    // width of 101.
    rect.setRight(blockRect.left() + textWidth(block, lines));
}

bool TxBlockData::hitAvatarButton(int x, int y, TxButton*& out)
{
    out = avatarButton.rect.contains(x, y) ? &avatarButton : nullptr;
    return out != nullptr;
}

bool TxBlockData::hitReadButton(const QPoint& point, TxButton*& out)
{
    out = readButton.rect.contains(point) ? &readButton : nullptr;
    return out != nullptr;
}

int TxBlockData::textWidth(const QTextBlock& block, int& lineCount)
{
    const QTextLayout* layout = block.layout();
    // A block without a layout, or one not laid out yet, has no lines and so a width of 0.
    lineCount = layout ? layout->lineCount() : 0;
    int widest = 0;
    for (int i = 0; i < lineCount; ++i)
        widest = qMax(widest, static_cast<int>(layout->lineAt(i).naturalTextWidth()));
    return widest;
}

int TxBlockData::readCount() const
{
    int count = 0;
    for (const auto& member : readMap)
        count += member.second ? 1 : 0;
    return count;
}

void registerTxMetaTypes()
{
    qRegisterMetaType<TxBlockData*>("TxBlockData*");
    qRegisterMetaType<TxAtSomeBodyData*>("TxAtSomeBodyData*");
    qRegisterMetaType<TxReplyReplyData*>("TxReplyReplyData*");
}
