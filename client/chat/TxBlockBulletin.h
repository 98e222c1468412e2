#pragma once

#include "client/chat/TxObjectData.h"

#include <string>

struct ChatMsgItem;

// A bulletin in the bulletin conversation: a white box as wide as the view
// less 146 px and 125 px high with the title, the bulletin picture, up to
// three lines of summary and the "阅读全文" button (id 1). The window opens
// the bulletin on a click anywhere in the paragraph's rect.
class TxBlockBulletin : public TxObjectData {
public:
    enum { ReadButtonId = 1 };

    explicit TxBlockBulletin(QObject* view);
    ~TxBlockBulletin() override;

    void setMsgItem(const ChatMsgItem& item);
    // Decodes the bulletin HTML into group name, title and trimmed summary.
    void setBulletinHtml(const std::string& html);

    QSizeF intrinsicSize() override;
    void drawObject(QPainter* painter, const QRect& rect) override;

    QString groupName;
    QString title;
    QString summary;
};
