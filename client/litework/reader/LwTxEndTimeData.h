#pragma once

#include "client/chat/TxObjectData.h"

#include <QObject>

namespace LWCORE {
struct LW_ARTICLE_DATA;
}

// The period bar under a task's content: start and end labels, the elapsed
// part of the bar, a "now" point with today's date, and a stamp once the task
// is closed. It shows the moment setArticle ran. No buttons. The document
// owns it as its paragraph's data. GUI thread.
class LwTxEndTimeData : public QObject, public TxObjectData {
    Q_OBJECT
public:
    LwTxEndTimeData();
    ~LwTxEndTimeData() override;

    // Dates "yyyy.M.d" of the start (the work's time), the end and now, the
    // elapsed share of the period (1.0 once the end is reached or the period
    // is empty; negative before the start) and the closed flag.
    void setArticle(const LWCORE::LW_ARTICLE_DATA& work);
    virtual void paintBlock(QPainter* painter, const QRect& rect, const QTextBlock& block, int scrolled);
    // The bar's elapsed length in pixels: progress x 350, -7 for none.
    int elapsedLength() const;

    QString startDate;
    QString endDate;
    QString today;
    double progress = 0;
    bool closed = false;
};
