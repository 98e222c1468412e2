#include "client/app/AvatarMgr.h"

#include "client/app/QtOrvanClient.h"
#include "common/util/FsOperations.h"
#include "core/client/UserMngr.h"

#include <QImageReader>
#include <QTimer>

namespace {

AvatarMgr* g_avatarMgr = nullptr;

const int kPhotoSide = 40;

} // namespace

AvatarMgr* AvatarMgr::instance(bool create)
{
    if (!g_avatarMgr && create)
        g_avatarMgr = new AvatarMgr();
    return g_avatarMgr;
}

AvatarMgr::~AvatarMgr()
{
    if (g_avatarMgr == this)
        g_avatarMgr = nullptr;
}

bool AvatarMgr::requestAvatar(uint32_t uid, bool deferred)
{
    if (m_photos.contains(uid))
        return false;
    m_requests.append(qMakePair(uid, deferred));
    if (!deferred) {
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
    m_loadTimer = nullptr;
    timer->stop();
    timer->deleteLater();
}

void AvatarMgr::slotTimeout()
{
    if (m_requests.isEmpty()) {
        m_loadTimer->stop();
        return;
    }
    loadPhoto(m_requests.takeFirst().first, true);
}

bool AvatarMgr::loadPhoto(uint32_t uid, bool download)
{
    const std::string path = QtOrvanClient::instance()->UsrMngr()->GetUserPhotoPath(uid, download);
    if (!OHelper::fs::exists_file(path))
        return false;
    QImageReader reader(QString::fromStdString(path));
    reader.setDecideFormatFromContent(true);
    if (!reader.canRead()) {
        OHelper::fs::remove(path);
        return false;
    }
    QImage& photo = m_photos[uid];
    reader.setScaledSize(QSize(kPhotoSide, kPhotoSide));
    reader.read(&photo);
    emit avatarUpdate(uid);
    return true;
}
