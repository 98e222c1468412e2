/*
 * Fills the side panel of a single chat by writing into controls that already exist in the
 * window's form. The constructor looks the controls up, adds the settings menu and loads the
 * organisation rows; after that the window pushes name, mobile number, photo, presence and menu
 * state through separate methods. These methods do not depend on each other and may be called in
 * whatever order the data arrives.
 */
#include "client/conversation/PeerPanel.h"

#include "client/app/AvatarMgr.h"
#include "client/app/QtOrvanClient.h"
#include "client/framework/AvatarPicture.h"
#include "client/framework/Menu.h"
#include "client/framework/MyEventFliter.h"
#include "client/framework/PlainText.h"
#include "client/framework/WidgetHelpers.h"
#include "core/client/UserMngr.h"

#include <QAction>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTreeWidget>

namespace {

const int kNameWidth = 85;

void useChatFont(QWidget* widget)
{
    // Changes the family only; the point size set in the form is kept.
    widget->setFont(makeFont(QStringLiteral("微软雅黑"), widget->font().pointSize()));
}

} // namespace

PeerPanel::PeerPanel(QWidget* form, uint32_t peer) : QObject(form), m_peer(peer)
{
    // The controls are used unchecked from here on, so the form must contain each of them under
    // exactly these names and types.
    m_name = form->findChild<QPushButton*>(QStringLiteral("btnMemberName"));
    m_mobile = form->findChild<QLineEdit*>(QStringLiteral("edit_Mobile"));
    m_presence = form->findChild<QLabel*>(QStringLiteral("label_online"));
    m_avatar = form->findChild<QPushButton*>(QStringLiteral("btnAvatar"));
    m_chatSet = form->findChild<QPushButton*>(QStringLiteral("btnChatSet"));
    useChatFont(m_name);
    useChatFont(m_mobile);
    m_avatar->setFixedSize(116, 116);
    // The casts give the list one common element type; without them the loop could not deduce it
    // from the mixed pointers.
    for (QWidget* widget : {static_cast<QWidget*>(m_name), static_cast<QWidget*>(m_chatSet),
                            static_cast<QWidget*>(m_mobile), static_cast<QWidget*>(m_presence),
                            static_cast<QWidget*>(m_avatar)})
        new MyEventFliter(widget);

    // Parented to the form, so the menu is deleted together with it.
    m_menu = new Menu(form);
    m_createGroup = m_menu->addAction(tr("创建群聊"));
    m_noDisturb = m_menu->addAction(tr("消息免打扰"));
    m_noDisturb->setCheckable(true);
    m_chatSet->setMenu(m_menu);

    auto* tree = form->findChild<QTreeWidget*>(QStringLiteral("treeWidget"));
    new MyEventFliter(tree);
    m_orgCard.init(tree, peer, false, 0, {});
    m_orgCard.loadItems(true);
}

PeerPanel::~PeerPanel() = default;

void PeerPanel::showName(const QString& name, bool elide)
{
    // In a button text a single "&" marks a shortcut letter, so "A&B" has to be written "A&&B" to
    // show as "A&B". The tool tip below gets the raw name.
    QString shown = QString(name).replace('&', QStringLiteral("&&"));
    if (elide) {
        shown = QFontMetrics(m_name->font()).elidedText(shown, Qt::ElideRight, kNameWidth);
        setPlainToolTip(m_name, name);
    }
    m_name->setText(shown);
    // Fits the button to the new text, which may be shorter or longer than the last one.
    m_name->adjustSize();
}

void PeerPanel::showMobile(const QString& mobile)
{
    if (!m_mobile->text().isEmpty())
        return;
    m_mobile->setText(mobile);
    // setText leaves the cursor at the end; moving it to the start shows a long number from its
    // first digit.
    m_mobile->setCursorPosition(0);
}

void PeerPanel::showPhoto()
{
    QImage photo;
    // Without a manager the photo stays null, just as with a file that cannot be read, so the one
    // test below covers both cases.
    if (UserMngr* users = QtOrvanClient::instance()->UsrMngr())
        photo = readAvatarFile(QString::fromStdString(users->GetUserPhotoPath(m_peer, true)));
    if (photo.isNull())
        photo = AvatarMgr::instance(true)->builtinAvatar(AvatarMgr::Person, QSize());
    const QSize side = m_avatar->iconSize();
    // The proportions are kept: a 200x100 photo in a 100x100 icon becomes 100x50, not a stretched
    // square.
    m_avatar->setIcon(QPixmap::fromImage(photo.scaled(side, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void PeerPanel::showPresence(bool onPc, bool onPhone)
{
    if (onPc || onPhone) {
        // The PC wins when both are on; the phone text appears only for a peer who is on the phone
        // alone.
        m_presence->setText(onPc ? tr("在线") : tr("手机在线"));
        m_presence->setStyleSheet(QStringLiteral("color:#50CA4F"));
    } else {
        m_presence->setText(tr("离线"));
        m_presence->setStyleSheet(QStringLiteral("color:#737373"));
    }
}

void PeerPanel::updateChatSetMenu(bool allowed, bool muted)
{
    // setChecked would emit toggled, which a listener could take for the user's own choice.
    // Signals stay blocked until the method returns.
    const QSignalBlocker quiet(m_noDisturb);
    m_noDisturb->setChecked(muted);
    m_createGroup->setEnabled(allowed);
    m_noDisturb->setEnabled(allowed);
}
