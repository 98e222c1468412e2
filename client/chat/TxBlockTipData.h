#pragma once

#include "client/chat/TxBlockData.h"

#include <QPixmap>

// A centred tip line: the paragraph's text on a rounded grey band (status
// pixmap 14), with an optional icon at the band's left.
class TxBlockTipData : public TxBlockData {
public:
    explicit TxBlockTipData(QObject* view = nullptr);
    ~TxBlockTipData() override;

    // The band: 20 px wider than the text on each side (26 on the left with
    // an icon), 3 px above and 5 px below the paragraph.
    void paintBubble(QPainter* painter, const QRect& rect, const QTextBlock& block) override;
    void setIcon(const QPixmap& picture) { icon = picture; }

    QPixmap icon;
};
