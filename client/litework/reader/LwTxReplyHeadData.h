#pragma once

#include "client/chat/TxObjectData.h"

#include <QObject>

// Above a work's replies: mode 1 the caption "全部%1条回复" (drawn as a link,
// id 8), mode 0 the separator line under it. The document owns it as its
// paragraph's data. GUI thread.
class LwTxReplyHeadData : public QObject, public TxObjectData {
    Q_OBJECT
public:
    enum Mode { SeparatorMode = 0, CountMode = 1 };
    enum ButtonId { CountId = 8 };

    explicit LwTxReplyHeadData(int mode);
    ~LwTxReplyHeadData() override;

    void setReplyCount(int count);
    virtual void paintBlock(QPainter* painter, const QRect& rect, const QTextBlock& block, int scrolled);

    const int mode;
    int replyCount = 0;
};
