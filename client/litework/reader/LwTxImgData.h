#pragma once

#include "client/chat/TxObjectData.h"

#include <QImage>
#include <QObject>
#include <QThreadPool>

#include <map>
#include <string>
#include <vector>

// A row of 60 x 60 picture thumbnails in a work's detail view, in URL order,
// each showing the loading picture until its cached file has been read on
// the block's own pool (at most 4 threads). The thumbnails are not links.
// The document owns it as its paragraph's data. GUI thread.
class LwTxImgData : public QObject, public TxObjectData {
    Q_OBJECT
public:
    explicit LwTxImgData(QObject* owner);
    // Waits for the loaders still running.
    ~LwTxImgData() override;

    // The row's pictures: each starts without thumbnail and cache path.
    void setImageUrls(const std::vector<std::string>& urls);
    virtual void paintBlock(QPainter* painter, const QRect& rect, const QTextBlock& block, int scrolled);

    std::vector<std::string> imageUrls() const { return m_urls; }
    std::string cachePath(const std::string& url) const;
    // A copy of the URL's thumbnail; null while it is loading.
    QImage thumbnail(const std::string& url) const;
    // Blocks until every started load has been handed back (tests, shutdown).
    void waitForLoads();

public slots:
    // Starts reading the URL's cached file on the pool.
    void slotImgLoad(std::string strcachepth, std::string strimgurl);
    // Keeps a loaded thumbnail of one of the row's URLs; the next paint shows it.
    void slotUpdateImg(std::string strimgurl, QImage imgre);

private:
    std::vector<std::string> m_urls;
    std::map<std::string, std::string> m_cachePaths;
    std::map<std::string, QImage> m_thumbnails;
    QThreadPool m_pool;
};
