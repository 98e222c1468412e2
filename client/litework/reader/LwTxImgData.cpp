/*
 * Shows a row of thumbnails that are read off the GUI thread. setImageUrls empties the row and
 * makes its entries, slotImgLoad then starts one loader per call on the block's pool, and
 * slotUpdateImg stores a result under its URL. Painting, storing and reading thumbnails take one
 * mutex shared by the image blocks.
 */
#include "client/litework/reader/LwTxImgData.h"

#include "client/app/CoreMetaTypes.h"
#include "client/chat/TxBlockKinds.h"
#include "client/litework/reader/LwTxPaint_p.h"
#include "client/litework/reader/MyThread.h"

#include <QMutex>
#include <QMutexLocker>
#include <QPainter>

namespace {

const int kLoadingPicture = 67;
const int kThumb = 60;
const int kPitch = 70;

// Guards the thumbnails of every image block while they are painted or stored.
QMutex& thumbnailMutex()
{
    static QMutex mutex;
    return mutex;
}

} // namespace

LwTxImgData::LwTxImgData(QObject* owner) : TxObjectData(TxWorkImageBlock, owner)
{
    m_pool.setMaxThreadCount(4);
}

LwTxImgData::~LwTxImgData()
{
    // Waits while the block's members still exist, so no loader of this pool outlives them.
    m_pool.waitForDone();
}

void LwTxImgData::setImageUrls(const std::vector<std::string>& urls)
{
    m_urls = urls;
    m_cachePaths.clear();
    {
        QMutexLocker lock(&thumbnailMutex());
        m_thumbnails.clear();
        for (const std::string& url : urls) {
            m_thumbnails[url] = QImage();
            m_cachePaths[url].clear();
        }
    }
    buttons.clear();
    for (size_t i = 0; i < urls.size(); ++i)
        buttons.push_back(std::make_unique<TxButton>());
}

std::string LwTxImgData::cachePath(const std::string& url) const
{
    const auto found = m_cachePaths.find(url);
    return found == m_cachePaths.end() ? std::string() : found->second;
}

QImage LwTxImgData::thumbnail(const std::string& url) const
{
    QMutexLocker lock(&thumbnailMutex());
    const auto found = m_thumbnails.find(url);
    return found == m_thumbnails.end() ? QImage() : found->second;
}

void LwTxImgData::waitForLoads()
{
    m_pool.waitForDone();
}

void LwTxImgData::slotImgLoad(std::string strcachepth, std::string strimgurl)
{
    m_cachePaths[strimgurl] = strcachepth;
    auto* loader = new MyThread;
    loader->setSource(strimgurl, strcachepth);
    // Connected before the start, because a fast loader could otherwise emit its result with
    // nobody listening.
    connect(loader, &MyThread::UpdateImg, this, &LwTxImgData::slotUpdateImg);
    m_pool.start(loader, 0);
}

void LwTxImgData::slotUpdateImg(std::string strimgurl, QImage imgre)
{
    QMutexLocker lock(&thumbnailMutex());
    // A picture for a URL that is not in the row has no place to show.
    auto found = m_thumbnails.find(strimgurl);
    if (found != m_thumbnails.end())
        found->second = imgre;
}

void LwTxImgData::paintBlock(QPainter* painter, const QRect& rect, const QTextBlock&, int scrolled)
{
    int x = rect.left();
    size_t index = 0;
    {
        QMutexLocker lock(&thumbnailMutex());
        const QImage loading = lwtx::statusImage(kLoadingPicture);
        // The map goes in URL order, so for the list b, a the first place shows a.
        for (const auto& entry : m_thumbnails) {
            // This refers to the map's own image or to loading, so the lock must be held until the
            // picture is drawn.
            const QImage& picture = entry.second.isNull() ? loading : entry.second;
            if (!picture.isNull()) {
                const QRect place(x, rect.top(), kThumb, kThumb);
                painter->drawImage(place, picture);
                if (index < buttons.size())
                    buttons[index]->rect = place;
                // Places start at left, left + 70 and left + 140, which leaves 10 pixels between
                // pictures; an entry with nothing to draw takes up no place.
                x += kPitch;
            }
            ++index;
        }
    }
    lwtx::finishButtons(*this, painter, rect, scrolled);
}
