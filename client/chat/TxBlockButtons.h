#pragma once

#include "client/chat/TxObjectData.h"
#include "core/db/msgdb/MsgRecords.h"

#include <QObject>

class QPixmap;

// A row of picture buttons under a mass-sent message ("继续发消息"): it keeps
// a copy of the message for the window that handles the click. Only the
// first button is laid out (over the whole object, which is its size).
class TxBlockButtons : public QObject, public TxObjectData {
    Q_OBJECT
public:
    explicit TxBlockButtons(QObject* view = nullptr);
    ~TxBlockButtons() override;

    void paintBubble(QPainter* painter, const QRect& rect, const QTextBlock& block) override;
    QSizeF intrinsicSize() override;
    void drawObject(QPainter* painter, const QRect& rect) override;

    // Keeps a copy and takes the message's id as the block's.
    void setMsg(const Orvan::RoomMsg& message);
    Orvan::RoomMsg msg() const { return m_msg; }
    // A picture-style button with white 9-point text.
    void addImageButton(int id, const QString& text, const QPixmap& pressed, const QPixmap& hover,
                        const QPixmap& normal);

private:
    Orvan::RoomMsg m_msg;
};
