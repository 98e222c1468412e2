/*
 * Runs a friend request from the invitation text to its outcome, with one window per person.
 * openRosterRequest finds the window in the registry or creates and registers it, and the
 * destructor takes the entry out again. OK sends the request and moves to the waiting page; the
 * result arrives later as a signal from the client object and picks the final page.
 */
#include "client/dialogs/RosterRequestWnd.h"

#include "client/app/AvatarMgr.h"
#include "client/app/CoreManagers.h"
#include "client/app/QtOrvanClient.h"
#include "client/dialogs/CardOpeners.h"
#include "client/dialogs/CardWndRegistry.h"
#include "client/dialogs/FriendLookup.h"
#include "client/framework/AvatarPicture.h"
#include "client/framework/WidgetHelpers.h"
#include "core/client/UserMngr.h"

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextEdit>

RosterRequestWnd::RosterRequestWnd(uint32_t uid, const QString& name, const QString& mobile, QWidget* parent)
    : BaseWnd(parent), m_uid(uid), m_name(name), m_mobile(mobile)
{
    // Queued, so the slot runs from this window's event loop and not inside the code that emits
    // the signal.
    connect(QtOrvanClient::instance(), &QtOrvanClient::friendAddResult, this,
            &RosterRequestWnd::slotEvent_friendAddResult, Qt::QueuedConnection);
    loadDescription(":/wnd/addfriendverify.xml");
    setResizable(false);
    m_pages = findChild<QStackedWidget*>("stackedWidget");
    m_avatarPlace = findChild<QLabel*>("labelAvatar");
    m_text = findChild<QTextEdit*>("textEdit");
    if (auto* text = findChild<QLineEdit*>("textName"))
        text->setText(name);
    if (auto* text = findChild<QLineEdit*>("textMobile"))
        text->setText(mobile);

    const QString path = QString::fromStdString(managers::users()->GetUserPhotoPath(uid, true));
    if (!path.isEmpty()) {
        const QImage image = readAvatarFile(path);
        // An unreadable file leaves m_avatar null, and paintEvent then falls back to the built-in
        // picture.
        if (!image.isNull())
            m_avatar = QPixmap::fromImage(image);
    }

    // With an existing friend there is nothing to send, so the window offers just the close
    // button.
    if (findFriend(uid)) {
        m_pages->setCurrentIndex(AlreadyFriends);
        findChild<QPushButton*>("btnOK")->hide();
        findChild<QPushButton*>("btnCancel")->setText(tr("关闭"));
    } else {
        m_pages->setCurrentIndex(Compose);
    }
}

RosterRequestWnd::~RosterRequestWnd()
{
    // Whether the entry is this window's or not, as the registry expects.
    if (CardWndRegistry* registry = CardWndRegistry::instance(CardWndRegistry::RosterRequests, false))
        registry->unregisterCardWnd(CardWndRegistry::key(m_uid));
}

int RosterRequestWnd::page() const
{
    return m_pages->currentIndex();
}

void RosterRequestWnd::paintEvent(QPaintEvent* event)
{
    BaseWnd::paintEvent(event);
    if (!m_avatarPlace)
        return;
    // The label only marks the place: its corner is mapped to window coordinates, and the avatar
    // is painted there by the window itself.
    const QRect place(m_avatarPlace->mapTo(this, QPoint()), m_avatarPlace->size());
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!m_avatar.isNull())
        painter.drawPixmap(place, m_avatar);
    else
        painter.drawImage(place, AvatarMgr::instance(true)->builtinAvatar(AvatarMgr::Person, place.size()));
}

void RosterRequestWnd::on_btnOK_clicked()
{
    m_pages->setCurrentIndex(Sending);
    // Hidden before the request goes out, so it cannot be pressed a second time while the answer
    // is pending.
    findChild<QPushButton*>("btnOK")->hide();
    findChild<QPushButton*>("btnCancel")->setText(tr("关闭"));
    QString message = m_text->toPlainText();
    // An empty message is replaced by the hint the user saw in the edit.
    if (message.isEmpty())
        message = m_text->placeholderText();
    managers::users()->AddFriend(m_uid, message.toStdString());
}

void RosterRequestWnd::on_btnCancel_clicked()
{
    close();
}

void RosterRequestWnd::on_btnViewCard_clicked()
{
    openPersonalCard(m_uid, 0, 0);
}

void RosterRequestWnd::slotEvent_friendAddResult(uint uid, int errCode)
{
    // All open request windows listen to the same client object, so each one drops results meant
    // for other people.
    if (uid != m_uid)
        return;
    m_pages->setCurrentIndex(errCode == 0 ? Sent : Failed);
}

RosterRequestWnd* openRosterRequest(uint32_t uid)
{
    CardWndRegistry* registry = CardWndRegistry::instance(CardWndRegistry::RosterRequests, true);
    const std::string key = CardWndRegistry::key(uid);
    // The cast gives null both for no entry and for a window of another class; either way a new
    // window is made and registered under the key.
    auto* wnd = qobject_cast<RosterRequestWnd*>(registry->findCardWnd(key));
    if (!wnd) {
        Orvan::UserInfo info;
        QtOrvanClient::instance()->UsrMngr()->GetUserInfo(uid, info, false);
        wnd = new RosterRequestWnd(uid, QString::fromStdString(info.name),
                                   QString::fromStdString(info.mobile), nullptr);
        registry->registerCardWnd(key, wnd);
    }
    wnd->show();
    return wnd;
}
