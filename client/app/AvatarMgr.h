#pragma once

#include <QImage>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QHash>
#include <QSet>

#include <cstdint>

class QPainter;
class QTimer;
class QWidget;

// The process-wide source of avatar pictures: seven built-in pictures
// (person, group, bulletin, device, customer service, mass message, topic)
// and a cache of user photos, read from the core's photo files at 40 x 40,
// either at once or one per tick of a 1 ms timer so that a list full of
// avatars does not block the GUI. A user waits in the queue once, however
// often he is asked for; the cache keeps the photos read last, up to
// kCachedPhotos. A photo not on disk is asked of the server once per sign-in:
// it comes with the photo update event, or there is none. A loaded photo is
// announced with avatarUpdate. GUI thread.
class AvatarMgr : public QObject {
    Q_OBJECT
public:
    // Created, without parent, by the first call that allows it; never freed.
    static AvatarMgr* instance(bool create);
    ~AvatarMgr() override;

    enum Builtin { Person = 0, Group, Bulletin, Device, Feedback, MassSend, Topic, BuiltinCount };
    // A copy of built-in picture index, scaled to exactly size unless size is
    // empty; a null image for an index outside 0 to 6.
    QImage builtinAvatar(int index, const QSize& size) const;
    // A copy of the cached photo of uid, or of the person picture when none
    // is cached, scaled like builtinAvatar.
    QImage userAvatar(uint32_t uid, const QSize& size) const;
    // As userAvatar, for a row being painted: a photo not cached is asked
    // for (deferred), so that photos are read for the rows shown only. The
    // widget painted on (may be null) is repainted when the photo is read or
    // replaced, and no other one is: a photo arriving for someone a view does
    // not show leaves that view alone.
    QImage shownAvatar(uint32_t uid, const QSize& size, QWidget* shownOn);
    // The widget a painter paints on; null when it paints on anything else.
    static QWidget* paintedWidget(const QPainter* painter);
    // The grey rendering of an avatar (of a user who is offline): 8-bit
    // indexed without a colour table of its own, so each index shows as
    // that grey; the index is the pixel's green value, alpha dropped.
    static QImage toGrey(const QImage& image);
    // The same grey (the green value) with each pixel's own alpha kept, so a
    // round avatar stays round when drawn grey.
    static QImage greyKeepingShape(const QImage& image);
    // Draws the image into the rectangle, grey while the user is not logged in.
    static void drawAvatar(QPainter* painter, int x, int y, int w, int h, const QImage& image);
    // Draws the grey rendering of the image into the rectangle.
    static void drawGreyAvatar(QPainter* painter, int x, int y, int w, int h, const QImage& image);

    // Asks for the photo of uid: false when it is cached or was asked of the
    // server since the sign-in and did not arrive; otherwise queues
    // the request (served by the timer, with download) unless it waits
    // already and, not deferred, also reads the photo at once. True.
    bool requestAvatar(uint32_t uid, bool deferred);
    // Stops and frees the load timer; queued requests wait for the next
    // deferred request.
    void stopTimer();

    bool hasLoadTimer() const { return m_loadTimer != nullptr; }
    int queuedRequests() const { return m_requests.size(); }
    int cachedPhotos() const { return m_photos.size(); }

    static constexpr int kCachedPhotos = 1024;

signals:
    void avatarUpdate(unsigned uid);

private slots:
    // A new own photo or another user's photo arrived: read it again.
    void slotEvent_setMyPhoto(int errCode);
    void slotEvent_userPhotoUpdate(unsigned uid, int errCode);
    // A new sign-in asks the server again.
    void slotEvent_login(int errCode);
    void slotTimeout();

private:
    AvatarMgr();
    // Reads the photo file of uid into the cache; a file that is no picture
    // is deleted so that a later download fetches it again.
    bool loadPhoto(uint32_t uid, bool download);

    QMap<int, QImage> m_builtins;
    // Caches the photo, the oldest one going when the cache is full.
    void cachePhoto(uint32_t uid, const QImage& photo);

    QMap<uint32_t, QImage> m_photos;
    QList<uint32_t> m_photoOrder; // oldest first
    // The widgets that painted each user's avatar, kept while his photo is
    // cached or asked for: repainted when it is read.
    QHash<uint32_t, QList<QPointer<QWidget>>> m_shownOn;
    QList<QPair<uint32_t, bool>> m_requests;
    QSet<uint32_t> m_queued;
    QSet<uint32_t> m_fetched; // asked of the server, not arrived
    QTimer* m_loadTimer = nullptr;
};
