/*
 * Shows one invitation and carries out the answer to it. The owner constructs the widget with its
 * kind and id and then calls fillFriend or fillOrg, which set the avatar and the texts. Accepting
 * a friend goes straight to the user manager, while an organisation answer runs through
 * answerOrgInvite, with a name dialog first when accepting. An answer is also entered in the
 * invitation model and taken out of the contact model, if these exist, and setResult then replaces
 * the buttons.
 */
#include "client/dialogs/InviteItemWidget.h"

#include "client/app/CoreManagers.h"
#include "client/app/QtOrvanClient.h"
#include "client/app/User.h"
#include "client/contacts/FriendInviteModel.h"
#include "client/contacts/FriendModel.h"
#include "client/contacts/OrgInviteModel.h"
#include "client/contacts/OrgModel.h"
#include "client/dialogs/MsgValidationWnd.h"
#include "client/dialogs/SelectNameAboutAddtoGrp.h"
#include "client/framework/AvatarPicture.h"
#include "client/framework/MsgBox.h"
#include "client/framework/PlainText.h"
#include "client/framework/UiLoader.h"
#include "client/framework/WidgetHelpers.h"
#include "core/client/OrganizationMngr.h"
#include "core/client/UserMngr.h"

#include <QLabel>
#include <QPushButton>

namespace {

QString qs(const std::string& text)
{
    return QString::fromStdString(text);
}

} // namespace

InviteItemWidget::InviteItemWidget(int kind, uint32_t id, const QString& text, QWidget* parent)
    : QWidget(parent), m_kind(kind), m_id(id), m_text(text)
{
    // Queued, so the picture is reloaded from the event loop and not inside the client's emit.
    connect(QtOrvanClient::instance(), &QtOrvanClient::userPhotoUpdate, this,
            &InviteItemWidget::slotEvent_userPhotoUpdate, Qt::QueuedConnection);
    loadUiInto(QStringLiteral(":/ui/inviteItemWidget.ui"), this);
    m_avatar = findChild<QLabel*>(QStringLiteral("avatar"));
    m_inviteInfo = findChild<QLabel*>(QStringLiteral("inviteInfo"));
    m_addtionalInfo = findChild<QLabel*>(QStringLiteral("addtionalInfo"));
    m_result = findChild<QLabel*>(QStringLiteral("result"));
    m_accept = findChild<QPushButton*>(QStringLiteral("btnAccept"));
    m_reject = findChild<QPushButton*>(QStringLiteral("btnReject"));
    // Names come from other users: never rich text.
    m_inviteInfo->setTextFormat(Qt::PlainText);
    m_addtionalInfo->setTextFormat(Qt::PlainText);
    m_inviteInfo->clear();
    if (m_kind == Friend)
        m_reject->hide();
    // Wires on_btnAccept_clicked and on_btnReject_clicked by object name, so the form's children
    // have to exist by now.
    QMetaObject::connectSlotsByName(this);
}

InviteItemWidget::~InviteItemWidget() = default;

void InviteItemWidget::showAvatar()
{
    QImage image;
    if (m_kind == Friend) {
        image = readAvatarFile(qs(managers::users()->GetUserPhotoPath(m_id, true)));
        // A user without a readable picture gets the built-in one.
        if (image.isNull())
            image.load(QStringLiteral(":/Res/Avatar/118.png"));
    } else {
        image.load(QStringLiteral(":/Res/Avatar/group.png"));
    }
    // Scaled to the label's minimum size, which holds before the first layout too; the proportions
    // are not kept.
    m_avatar->setPixmap(QPixmap::fromImage(
        image.scaled(m_avatar->minimumSize(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
}

void InviteItemWidget::setElided(QLabel* label, const QString& text)
{
    // The form fixes the label's width; before the first layout width() is not yet it.
    const int width = qMax(label->width(), label->minimumWidth());
    // The tooltip keeps the full text when the label shows it shortened. A label still 100 wide
    // with a minimum of 300 is elided at 300.
    setPlainText(label, label->fontMetrics().elidedText(text, Qt::ElideRight, width));
    setPlainToolTip(label, text);
}

void InviteItemWidget::fillFriend(const QString& name)
{
    showAvatar();
    setElided(m_inviteInfo, name);
    Orvan::FriendInvite invite;
    if (managers::users()->GetFriendInvite(m_id, invite))
        setPlainText(m_addtionalInfo, tr("附加消息：%1").arg(qs(invite.verify_info)));
    m_addtionalInfo->setVisible(!m_addtionalInfo->text().isEmpty());
}

void InviteItemWidget::fillOrg(const OrgInviteData& invite)
{
    showAvatar();
    setElided(m_inviteInfo,
              tr("%1邀请您加入组织%2/.../%3").arg(invite.fromName, invite.orgName, invite.groupName));
    m_addtionalInfo->clear();
    m_addtionalInfo->hide();
}

void InviteItemWidget::setResult(const QString& text)
{
    m_accept->hide();
    m_reject->hide();
    m_result->setText(text);
    m_result->adjustSize();
}

void InviteItemWidget::slotEvent_userPhotoUpdate(uint uid, int errCode)
{
    // The signal comes for other users as well; a failed download and organisation rows, whose id
    // is a group id, are passed over.
    if (m_kind == Friend && errCode == 0 && uid == m_id)
        showAvatar();
}

bool InviteItemWidget::checkSignedIn()
{
    // No user object counts as offline, just like one that is not logged in.
    const User* user = User::instance(false);
    if (user && user->loggedIn)
        return true;
    showMsgBox(MsgValidationWnd::instance(false), tr("提示"), tr("您的Orvan处于离线状态，请登录后再使用。"),
               false);
    return false;
}

void InviteItemWidget::on_btnAccept_clicked()
{
    if (!checkSignedIn())
        return;
    if (m_kind == Friend) {
        managers::users()->AgreeAddFriend(m_id);
        if (FriendInviteModel* model = FriendInviteModel::current())
            model->markHandled(m_id);
        if (FriendModel* friends = FriendModel::instance(false))
            friends->removeFriendInvite(m_id);
        setResult(tr("已同意"));
        return;
    }
    const int error = answerOrgInvite(true);
    // On -1 the user closed the name dialog: the buttons stay and the invitation can still be
    // answered. Any other error ends the row as an invalid invitation.
    if (error != -1)
        setResult(error == 0 ? tr("已同意") : tr("组织邀请失效"));
}

void InviteItemWidget::on_btnReject_clicked()
{
    // Friend rows have this button hidden and no refusal to send, so they are ignored here.
    if (m_kind != Org || !checkSignedIn())
        return;
    setResult(answerOrgInvite(false) == 0 ? tr("已拒绝") : tr("组织邀请失效"));
}

int InviteItemWidget::answerOrgInvite(bool accept)
{
    MsgValidationWnd* wnd = MsgValidationWnd::instance(false);
    QString name;
    if (accept) {
        SelectNameAboutAddtoGrp dialog(wnd, m_text);
        // Leaving before anything is marked or sent keeps the invitation open.
        if (dialog.exec() != 1)
            return -1;
        const User* user = User::instance(false);
        // Choice 0 takes the name the administrator gave, any other the user's own name, or an
        // empty one without a user object. The user is looked up after the dialog, since the
        // sign-in may have changed while it ran. A refusal sends an empty name.
        name = dialog.choice() == 0 ? m_text : (user ? user->name : QString());
    }
    if (OrgInviteModel* model = OrgInviteModel::current())
        model->markHandled(m_id);
    const int error = QtOrvanClient::instance()->OrgMngr()->ResponseInvite(m_id, accept, name.toStdString());
    if (error != 0)
        showMsgBox(wnd, tr("提示"), QtOrvanClient::errorText(error), false);
    // The invitation leaves the contact list even when the answer failed, matching the result text
    // that replaces the buttons.
    if (OrgModel* orgs = OrgModel::instance(false))
        orgs->removeOrgInvite(m_id);
    return error;
}
