/*
 * Lays out an organisation's administrators as a grid and opens the personal card of the one
 * clicked. The list reads ids and member records once, in its constructor, and makes one child
 * widget per id. The list does the drawing: its paintEvent lends its painter to each avatar, which
 * draws picture and name on the list's surface and then moves itself over the picture to receive
 * the mouse.
 */
#include "client/dialogs/OrgManagerLstWnd.h"

#include "client/app/AvatarMgr.h"
#include "client/app/QtOrvanClient.h"
#include "client/dialogs/CardOpeners.h"
#include "client/framework/AvatarPicture.h"
#include "client/framework/WidgetHelpers.h"
#include "core/client/OrganizationMngr.h"
#include "core/client/UserMngr.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>

namespace {

const int kColumns = 5;
const int kSide = 40;

} // namespace

OrgAdminAvatar::OrgAdminAvatar(QWidget* parent) : QWidget(parent)
{
    // Without tracking, move events arrive only while a button is held, and hovering would not set
    // the hand cursor.
    setMouseTracking(true);
}

void OrgAdminAvatar::setMember(const Orvan::MemberInfo& member, const QString& displayName)
{
    m_member = member;
    m_displayName = displayName;
    if (member.uid == 0)
        return;
    const QImage image = readAvatarFile(
        QString::fromStdString(QtOrvanClient::instance()->UsrMngr()->GetUserPhotoPath(member.uid, true)));
    // An unreadable file leaves m_photo null, and paint then draws the built-in person picture.
    if (!image.isNull())
        m_photo = QPixmap::fromImage(image);
}

QString OrgAdminAvatar::caption() const
{
    return m_member.name.empty() ? m_displayName : QString::fromStdString(m_member.name);
}

void OrgAdminAvatar::paint(QPainter* painter, int index)
{
    if (!painter->testRenderHint(QPainter::SmoothPixmapTransform))
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
    // Index 7 falls in column 2 of row 1, so x = 40 + 150 = 190 and y = 46 + 90 = 136.
    const int x = 40 + 75 * (index % kColumns);
    const int y = 46 + 90 * (index / kColumns);
    const QRect place(x, y, kSide, kSide);
    if (!m_photo.isNull())
        painter->drawPixmap(place,
                            m_photo.scaled(place.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    else
        painter->drawImage(place, AvatarMgr::instance(true)->builtinAvatar(AvatarMgr::Person, place.size()));
    // Covers only the 40 x 40 picture, so a click on the name below does not reach the avatar.
    setGeometry(place);
    const QFont font = makeFont("微软雅黑", 9);
    painter->setFont(font);
    painter->drawText(x, y + 62, QFontMetrics(font).elidedText(caption(), Qt::ElideRight, kSide));
}

void OrgAdminAvatar::mouseMoveEvent(QMouseEvent* event)
{
    setCursor(Qt::PointingHandCursor);
    QWidget::mouseMoveEvent(event);
}

void OrgAdminAvatar::mousePressEvent(QMouseEvent* event)
{
    // An administrator without member record has no card to open.
    if (event->button() == Qt::LeftButton && m_member.uid != 0)
        openPersonalCardWithGroups(m_member.uid, m_member.grpids);
}

OrgManagerLstWnd::OrgManagerLstWnd(unsigned rootGroupId, QWidget* parent)
    : QWidget(parent), m_rootGroupId(rootGroupId)
{
    OrganizationMngr* orgs = QtOrvanClient::instance()->OrgMngr();
    m_admins = orgs->GetOrgAdmins(rootGroupId);
    if (m_admins.empty())
        return;
    for (unsigned uid : m_admins) {
        auto* avatar = new OrgAdminAvatar(this);
        // Added before the lookups, so an administrator without a member record still takes a
        // place, and indexes in m_avatars match those in m_admins.
        m_avatars.push_back(avatar);
        const uint64_t mid = orgs->GetMemberId(rootGroupId, uid);
        Orvan::MemberInfo member;
        if (mid == 0 || !orgs->GetMemberInfo(mid, member))
            continue;
        const QString shown =
            member.name.empty()
                ? QString::fromStdString(QtOrvanClient::instance()->UsrMngr()->GetUserNameFromDB(member.uid))
                : QString();
        avatar->setMember(member, shown);
    }
    const int count = static_cast<int>(m_admins.size());
    // The width fits five columns: the last starts at 340 and ends at 380. Twelve administrators
    // need 2 * 90 + 121 = 301 in height; up to four get the minimum of 196.
    setMinimumSize(380, std::max(count / kColumns * 90 + 121, 196));
}

OrgManagerLstWnd::~OrgManagerLstWnd() = default;

void OrgManagerLstWnd::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setFont(makeFont("微软雅黑", 10));
    painter.setPen(Qt::black);
    painter.drawText(40, 30, tr("管理员"));
    for (size_t i = 0; i < m_avatars.size(); ++i)
        m_avatars[i]->paint(&painter, static_cast<int>(i));
}
