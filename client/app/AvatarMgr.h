#pragma once

#include <QImage>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>

#include <cstdint>

class QTimer;

// The process-wide source of avatar pictures: a cache of user photos, read
// from the core's photo files at 40 x 40, either at once or one per tick of
// a 1 ms timer so that a list full of avatars does not block the GUI. A
// loaded photo is announced with avatarUpdate. GUI thread.
class AvatarMgr : public QObject {
    Q_OBJECT
public:
    // Created, without parent, by the first call that allows it; never freed.
    static AvatarMgr* instance(bool create);
    ~AvatarMgr() override;

    // Asks for the photo of uid: false when it is cached; otherwise queues
    // the request (served by the timer, with download) and, not deferred,
    // also reads the photo at once. True.
    bool requestAvatar(uint32_t uid, bool deferred);
    // Stops and frees the load timer; queued requests wait for the next
    // deferred request.
    void stopTimer();

    bool hasLoadTimer() const { return m_loadTimer != nullptr; }

signals:
    void avatarUpdate(unsigned uid);

private slots:
    void slotTimeout();

private:
    AvatarMgr() = default;
    // Reads the photo file of uid into the cache; a file that is no picture
    // is deleted so that a later download fetches it again.
    bool loadPhoto(uint32_t uid, bool download);

    QMap<uint32_t, QImage> m_photos;
    QList<QPair<uint32_t, bool>> m_requests;
    QTimer* m_loadTimer = nullptr;
};
