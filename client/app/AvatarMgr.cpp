/*
 * Serves avatar images from two stores: built-in pictures loaded at construction, and a memory
 * cache of user photos read from disk. Painting through shownAvatar records the widget and queues
 * the uid; a timer then takes one uid per tick, gets the photo path from the core, decodes and
 * caches the picture, repaints the recorded widgets and emits avatarUpdate. Client events either
 * reload one photo or clear the records of the last sign-in. Queue, cache and timer are shared
 * without locks, so calls belong on one thread.
 */
#include "client/app/AvatarMgr.h"

#include "client/app/QtOrvanClient.h"
#include "client/app/User.h"
#include "client/framework/AvatarPicture.h"
#include "client/framework/PictureFile.h"
#include "common/util/FsOperations.h"
#include "core/client/UserMngr.h"

#include <QImageReader>
#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

namespace {

AvatarMgr* g_avatarMgr = nullptr;

const int kPhotoSide = 40;

const char* const kBuiltinPictures[AvatarMgr::BuiltinCount] = {
    ":/Res/Avatar/118.png",      ":/Res/Avatar/group.png",    ":/Res/Avatar/bulletin.png",
    ":/Res/Avatar/device_B.png", ":/Res/Avatar/feedback.png", ":/Res/Avatar/grpSend.png",
    ":/Res/Avatar/topic.png"};

QImage scaledCopy(const QImage& image, const QSize& size)
{
    // QSize() is -1 x -1 and counts as empty, so callers pass it to get the picture in its stored
    // size.
    if (size.isEmpty())
        return image;
    return image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace

AvatarMgr* AvatarMgr::instance(bool create)
{
    if (!g_avatarMgr && create)
        g_avatarMgr = new AvatarMgr();
    return g_avatarMgr;
}

AvatarMgr::AvatarMgr()
{
    for (int index = 0; index < BuiltinCount; ++index)
        m_builtins[index].load(QString::fromLatin1(kBuiltinPictures[index]));
    // Queued connections run the slots from the event loop, after the client's emit has returned,
    // not inside it.
    QtOrvanClient* client = QtOrvanClient::instance();
    connect(client, &QtOrvanClient::setMyPhoto, this, &AvatarMgr::slotEvent_setMyPhoto, Qt::QueuedConnection);
    connect(client, &QtOrvanClient::userPhotoUpdate, this, &AvatarMgr::slotEvent_userPhotoUpdate,
            Qt::QueuedConnection);
    connect(client, &QtOrvanClient::login, this, &AvatarMgr::slotEvent_login, Qt::QueuedConnection);
}

AvatarMgr::~AvatarMgr()
{
    if (g_avatarMgr == this)
        g_avatarMgr = nullptr;
}

QImage AvatarMgr::builtinAvatar(int index, const QSize& size) const
{
    return scaledCopy(m_builtins.value(index), size);
}

QImage AvatarMgr::userAvatar(uint32_t uid, const QSize& size) const
{
    const auto photo = m_photos.constFind(uid);
    return scaledCopy(photo != m_photos.constEnd() ? *photo : m_builtins.value(Person), size);
}

QImage AvatarMgr::shownAvatar(uint32_t uid, const QSize& size, QWidget* shownOn)
{
    if (shownOn) {
        // Registered before the request, so that the load finds this widget in the list and
        // repaints it.
        QList<QPointer<QWidget>>& widgets = m_shownOn[uid];
        if (!widgets.contains(shownOn))
            widgets.append(shownOn);
    }
    requestAvatar(uid, true); // nothing when the photo is here
    return userAvatar(uid, size);
}

QWidget* AvatarMgr::paintedWidget(const QPainter* painter)
{
    QPaintDevice* device = painter ? painter->device() : nullptr;
    // The static_cast checks nothing itself, so the device type has to be tested first.
    return device && device->devType() == QInternal::Widget ? static_cast<QWidget*>(device) : nullptr;
}

QImage AvatarMgr::toGrey(const QImage& image)
{
    // The loop reads whole 32-bit QRgb values, so any other depth is converted first.
    const QImage source = image.depth() == 32 ? image : image.convertToFormat(QImage::Format_ARGB32);
    QImage grey(source.size(), QImage::Format_Indexed8);
    for (int y = 0; y < source.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        // Fetched for each row because rows are padded to 4 bytes: at width 41 a grey row takes 44
        // bytes.
        uchar* out = grey.scanLine(y);
        for (int x = 0; x < source.width(); ++x)
            out[x] = uchar(qGreen(in[x]));
    }
    return grey;
}

QImage AvatarMgr::greyKeepingShape(const QImage& image)
{
    // ARGB32 keeps colour apart from alpha, so (200, 100, 50) with alpha 128 becomes (100, 100,
    // 100) with alpha 128.
    QImage grey = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < grey.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(grey.scanLine(y));
        for (int x = 0; x < grey.width(); ++x) {
            const int g = qGreen(line[x]);
            line[x] = qRgba(g, g, g, qAlpha(line[x]));
        }
    }
    return grey;
}

void AvatarMgr::drawAvatar(QPainter* painter, int x, int y, int w, int h, const QImage& image)
{
    const User* user = User::instance(false);
    if (user && user->loggedIn)
        painter->drawImage(QRect(x, y, w, h), image);
    else
        drawGreyAvatar(painter, x, y, w, h, image);
}

void AvatarMgr::drawGreyAvatar(QPainter* painter, int x, int y, int w, int h, const QImage& image)
{
    painter->drawImage(QRect(x, y, w, h), greyKeepingShape(image));
}

void AvatarMgr::slotEvent_setMyPhoto(int errCode)
{
    const User* user = User::instance(false);
    if (errCode == 0 && user)
        loadPhoto(user->uid, false);
}

void AvatarMgr::slotEvent_userPhotoUpdate(unsigned uid, int errCode)
{
    if (errCode != 0)
        return;
    // The mark goes before the read: if the file is still not there, a later request may ask the
    // server again.
    m_fetched.remove(uid);
    loadPhoto(uid, false);
}

void AvatarMgr::slotEvent_login(int errCode)
{
    if (errCode == 0) {
        m_fetched.clear();
        m_shownOn.clear(); // the rows painted from now on register again
    }
}

bool AvatarMgr::requestAvatar(uint32_t uid, bool deferred)
{
    if (m_photos.contains(uid) || m_fetched.contains(uid))
        return false;
    // m_queued mirrors the uids in m_requests, which spares a search through the list.
    if (!m_queued.contains(uid)) {
        m_queued.insert(uid);
        m_requests.append(qMakePair(uid, deferred));
    }
    if (!deferred) {
        // Returns without touching the timer; the entry queued above waits for a tick that a
        // deferred request starts.
        loadPhoto(uid, false);
        return true;
    }
    if (!m_loadTimer) {
        m_loadTimer = new QTimer(this);
        connect(m_loadTimer, &QTimer::timeout, this, &AvatarMgr::slotTimeout);
        m_loadTimer->start(1);
    } else if (!m_loadTimer->isActive()) {
        m_loadTimer->start(1);
    }
    return true;
}

void AvatarMgr::stopTimer()
{
    if (!m_loadTimer)
        return;
    QTimer* timer = m_loadTimer;
    // Cleared so that the next deferred request makes a new timer; deleteLater keeps the old one
    // valid even inside its own timeout signal.
    m_loadTimer = nullptr;
    timer->stop();
    timer->deleteLater();
}

void AvatarMgr::slotTimeout()
{
    // Stops one tick after the last load: with three uids queued, ticks one to three load and the
    // fourth stops the timer.
    if (m_requests.isEmpty()) {
        m_loadTimer->stop();
        return;
    }
    const uint32_t uid = m_requests.takeFirst().first;
    m_queued.remove(uid);
    loadPhoto(uid, true);
}

void AvatarMgr::cachePhoto(uint32_t uid, const QImage& photo)
{
    // A photo read again keeps its place in the order, so age counts from the first insertion. The
    // 1025th uid makes the list exceed 1024, and the first one leaves together with its photo and
    // widget list.
    if (!m_photos.contains(uid)) {
        m_photoOrder.append(uid);
        if (m_photoOrder.size() > kCachedPhotos) {
            const uint32_t dropped = m_photoOrder.takeFirst();
            m_photos.remove(dropped);
            m_shownOn.remove(dropped);
        }
    }
    m_photos.insert(uid, photo);
}

bool AvatarMgr::loadPhoto(uint32_t uid, bool download)
{
    // A uid already asked for loses the download flag, which limits the server to one request
    // until a photo event or login clears the mark.
    download = download && !m_fetched.contains(uid);
    const std::string path = QtOrvanClient::instance()->UsrMngr()->GetUserPhotoPath(uid, download);
    if (!OHelper::fs::exists_file(path)) {
        // Without the file the core has asked the server for it.
        if (download && !path.empty())
            m_fetched.insert(uid);
        return false;
    }
    QImageReader reader(QString::fromStdString(path));
    reader.setDecideFormatFromContent(true);
    // The header decides: a photo over the cap is never decoded.
    const QSize size = reader.size();
    // The product is taken in 64 bits, since 65536 x 65536 would overflow an int and could slip
    // under the cap.
    if (!reader.canRead() || !size.isValid() || qint64(size.width()) * size.height() > kAvatarPixelCap) {
        OHelper::fs::remove(path);
        return false;
    }
    QImage photo;
    reader.setScaledSize(QSize(kPhotoSide, kPhotoSide));
    reader.read(&photo);
    cachePhoto(uid, roundAvatar(photo));
    // Looked up only after cachePhoto, which may remove an entry from this hash. Pointers to
    // destroyed widgets have become null and are dropped before the loop.
    QList<QPointer<QWidget>>& widgets = m_shownOn[uid];
    widgets.removeAll(nullptr);
    for (QWidget* widget : qAsConst(widgets))
        widget->update();
    // Emitted last, when the list reference is no longer used, so receivers may call back into
    // this object.
    emit avatarUpdate(uid);
    return true;
}
