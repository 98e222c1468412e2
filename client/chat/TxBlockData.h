#pragma once

#include "client/chat/TxButton.h"

#include <QMetaType>
#include <QRect>
#include <QString>
#include <QTextBlockUserData>

#include <cstdint>
#include <map>
#include <string>

class QObject;
class QPainter;
class QPoint;
class QTextBlock;
struct ChatMsgItem;

// The data of one paragraph of a chat view: its kind (TxBlockKind), the
// message it shows, and what its painting lays out (the bubble's rectangle,
// the avatar and read-label buttons). The paragraph owns it. GUI thread.
class TxBlockData : public QTextBlockUserData {
public:
    enum ButtonId { AvatarButtonId = 16, ReadButtonId = 32 };
    // readState values.
    enum ReadMark { MarkFailed = -1, MarkNone = 0, MarkPeerUnread = 1, MarkPeerRead = 2, MarkGroup = 100 };

    TxBlockData(int kind, QObject* view);
    ~TxBlockData() override;

    // The active button at a point in document coordinates; none here.
    virtual TxButton* hitTest(int x, int y);
    // Paints like paintBubble (views call paintBubble).
    virtual void paint(QPainter* painter, const QRect& rect, const QTextBlock& block);
    // The bubble, the sender's avatar and the read marks of a message
    // paragraph; rect is its rectangle in viewport coordinates.
    virtual void paintBubble(QPainter* painter, const QRect& rect, const QTextBlock& block);

    // Copies the message and works out which read mark applies.
    void setMsgItem(const ChatMsgItem& item);
    // Stores rect with its right edge at left + the text's width.
    void setRect(const QRect& rect, const QTextBlock& block);
    bool hitAvatarButton(int x, int y, TxButton*& out);
    bool hitReadButton(const QPoint& point, TxButton*& out);
    // The data of block; null for an invalid block or one without data.
    static TxBlockData* of(const QTextBlock& block);
    // The widest line's natural width (truncated) and the number of lines.
    static int textWidth(const QTextBlock& block, int& lineCount);
    // Members in readMap who have read.
    int readCount() const;
    // "全部未读", "全部已读" or a clickable "%1人未读" left of an own group
    // message's bubble.
    void drawGroupReadLabel(QPainter* painter, const QRect& bubble);
    void setImageLoaded(bool loaded) { imageLoaded_ = loaded; }
    bool imageLoaded() const { return imageLoaded_; }

    int kind;
    QObject* view;
    int roomType = 0;
    uint32_t senderUid = 0;
    std::string msgId;
    int64_t itemId = 0;
    std::string roomId;
    int64_t time = 0;
    QString senderName;
    TxButton avatarButton;
    TxButton readButton;
    uint8_t msgVersion = 0;
    std::map<uint32_t, bool> readMap;
    int readState = MarkNone;
    // A received message the store could not keep: "未保存" beside its bubble.
    bool notStored = false;
    int noPeerRead = 1;
    QRect rect;

private:
    QRect ownBubble(QPainter* painter, const QRect& rect, const QTextBlock& block, int width, int lines);
    QRect otherBubble(QPainter* painter, const QRect& rect, int width);
    void drawReadMark(QPainter* painter, const QRect& bubble);
    void drawAvatar(QPainter* painter);

    bool imageLoaded_ = true;
};

Q_DECLARE_METATYPE(TxBlockData*)

// Registers the pointer types that travel in object format properties.
void registerTxMetaTypes();
