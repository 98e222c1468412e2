/*
 * Shows one person's card, either for a user or organisation member given by id or for a card
 * received in a message. Both constructors go through build, which finds the form's widgets, hides
 * the action buttons and lets loadPerson or loadCardMsg fill the fields and show the buttons that
 * apply. Cards made by id also listen to client events that refresh the name, signature, picture
 * and online state. The handlers for adding, starring, chatting and inviting get their user from
 * buttonUid.
 */
#include "client/dialogs/PersonalCard.h"

#include "client/app/ChatOpeners.h"
#include "client/app/QtOrvanClient.h"
#include "client/app/User.h"
#include "client/contacts/FriendModel.h"
#include "client/contacts/OrgInfoAboutCard.h"
#include "client/dialogs/CardWndRegistry.h"
#include "client/dialogs/ChangeAvatarWnd.h"
#include "client/app/CoreManagers.h"
#include "client/dialogs/FriendLookup.h"
#include "client/dialogs/RosterRequestWnd.h"
#include "client/framework/PlainText.h"
#include "client/framework/WidgetHelpers.h"
#include "core/client/OrganizationMngr.h"
#include "core/client/UserMngr.h"
#include "core/messaging/IMBusinessMngr.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextEdit>
#include <QTreeWidget>

namespace {

QString text(const std::string& value)
{
    return QString::fromStdString(value);
}

} // namespace

PersonalCard::PersonalCard(uint32_t uid, const std::vector<unsigned>& groupIds, uint64_t memberId)
    : m_uid(uid), m_groupIds(groupIds), m_memberId(memberId), m_orgInfo(new OrgInfoAboutCard(this))
{
    // Connected before the status request below, so that a userStatus signal raised in response is
    // not missed.
    connectEvents();
    build();
    managers::users()->GetUserStatus(m_uid);
}

PersonalCard::PersonalCard(const std::string& msgId, int cardId, int cardKind)
    : m_cardId(cardId), m_msgId(msgId), m_cardKind(cardKind), m_orgInfo(new OrgInfoAboutCard(this))
{
    build();
    // Has to follow build(), because loadCardMsg is what takes m_uid from the message's card.
    managers::users()->GetUserStatus(m_uid);
}

PersonalCard::~PersonalCard()
{
    CardWndRegistry* registry = CardWndRegistry::instance(CardWndRegistry::PersonalCards, false);
    if (!registry)
        return;
    // The key must be the one the card was registered under: the card id if it is not 0, else the
    // uid, else the member id. The card id is widened with its sign, so -1 becomes the largest
    // 64-bit value.
    if (m_cardId != 0)
        registry->unregisterCardWnd(
            CardWndRegistry::key(static_cast<uint64_t>(static_cast<int64_t>(m_cardId))));
    else
        registry->unregisterCardWnd(CardWndRegistry::key(m_uid != 0 ? m_uid : m_memberId));
}

void PersonalCard::connectEvents()
{
    // All connections are queued: the slots run from the event loop, after the emitting code has
    // moved on, with copies of the arguments.
    QtOrvanClient* client = QtOrvanClient::instance();
    connect(client, &QtOrvanClient::userStatus, this, &PersonalCard::slotEvent_userStatus,
            Qt::QueuedConnection);
    connect(client, &QtOrvanClient::userInfoUpdate, this, &PersonalCard::slotEvent_userInfoUpdate,
            Qt::QueuedConnection);
    connect(client, &QtOrvanClient::userPhotoUpdate, this, &PersonalCard::slotEvent_userPhotoUpdate,
            Qt::QueuedConnection);
    connect(client, &QtOrvanClient::friendChanged, this, &PersonalCard::slotEvent_friendChanged,
            Qt::QueuedConnection);
    connect(client, &QtOrvanClient::userNameChanged, this, &PersonalCard::slotEvent_userNameChanged,
            Qt::QueuedConnection);
    connect(client, &QtOrvanClient::setSignature, this, &PersonalCard::slotEvent_setSignature,
            Qt::QueuedConnection);
    connect(client, &QtOrvanClient::setMyPhoto, this, &PersonalCard::slotEvent_setMyPhoto,
            Qt::QueuedConnection);
}

void PersonalCard::build()
{
    loadCard(":/wnd/friendCardWnd.xml");
    setResizable(false);
    m_btnEdit = findChild<QPushButton*>("btnEdit");
    m_btnStar = findChild<QPushButton*>("btnStar");
    m_btnAddFriend = findChild<QPushButton*>("btnAddFriend");
    m_btnChat = findChild<QPushButton*>("btnChat");
    m_btnToGrp = findChild<QPushButton*>("btnToGrp");
    m_titleName = findChild<QLineEdit*>("titleName");
    m_showSignature = findChild<QLabel*>("showSignature");
    m_labelOnline = findChild<QLabel*>("label_online");
    m_pages = findChild<QStackedWidget*>("stackedWidget");
    m_pages->setCurrentIndex(OrgPage);
    for (const char* name : {"showSignature", "userMobile", "label_3", "label_4"}) {
        // Changes the family only; each widget keeps the point size it already has.
        if (auto* widget = findChild<QWidget*>(name))
            widget->setFont(makeFont("微软雅黑", widget->font().pointSize()));
    }
    // Everything starts hidden because the loading code only shows buttons and does not hide the
    // ones that do not apply.
    for (QPushButton* button : {m_btnEdit, m_btnAddFriend, m_btnStar, m_btnChat, m_btnToGrp})
        button->hide();
    m_avatarBtn->setEnabled(false);
    if (m_cardKind == 0) {
        // The edit fields are looked up on the user's own card only; on other cards these pointers
        // keep their initial values.
        if (isOwnCard()) {
            m_editName = findChild<QLineEdit*>("editName");
            m_cbxSex = findChild<QComboBox*>("cbxSex");
            m_editSign = findChild<QTextEdit*>("editSign");
            m_telNum = findChild<QLineEdit*>("telNum");
            m_orgEmail = findChild<QLineEdit*>("orgEmail");
        }
        loadPerson();
    } else {
        loadCardMsg();
    }
}

// A uid of 0 is never the own card, so a member without a user account does not match a User whose
// uid is still 0.
bool PersonalCard::isOwnCard() const
{
    const User* user = User::instance(false);
    return user && m_uid != 0 && m_uid == user->uid;
}

// A User object may exist while he is signed out, so both its presence and loggedIn are checked.
bool PersonalCard::signedIn()
{
    const User* user = User::instance(false);
    return user && user->loggedIn;
}

int PersonalCard::page() const
{
    return m_pages->currentIndex();
}

void PersonalCard::loadPerson()
{
    auto* mobile = findChild<QLineEdit*>("userMobile");
    if (m_uid != 0) {
        Orvan::UserInfo info;
        managers::users()->GetUserInfo(m_uid, info, true);
        setName(text(info.name));
        setSignature(text(info.signature));
        // The own card shows the account signed in with, not the mobile number from the user
        // record.
        mobile->setText(isOwnCard() ? QtOrvanClient::instance()->account() : text(info.mobile));
        setSexIcon(info.sex);
        loadAvatar(QString());
        // A member who has not joined gets the invite button in place of chat, though
        // updateButtons below still shows chat if he is a friend.
        if (m_memberId != 0 && !OrganizationMngr::IsMemberJoined(m_memberId))
            m_btnToGrp->show();
        else if (!isOwnCard())
            m_btnChat->show();
    } else if (m_memberId != 0) {
        // A member without a uid has only his member record: no signature or picture is loaded,
        // and a failed lookup leaves the fields as they were.
        Orvan::MemberInfo member;
        if (managers::orgs()->GetMemberInfo(m_memberId, member)) {
            setName(text(member.name));
            mobile->setText(text(member.mobile));
            setSexIcon(member.sex);
        }
    }
    updateButtons(m_uid, true);
    auto* tree = findChild<QTreeWidget*>("treeOrgInfo");
    tree->setAttribute(Qt::WA_MacShowFocusRect, false);
    // init has to come first, as it gives the tree and the ids that loadItems works with.
    m_orgInfo->init(tree, m_uid, true, m_memberId, m_groupIds);
    m_orgInfo->loadItems(false);
    if (isOwnCard())
        connect(m_orgInfo, &OrgInfoAboutCard::editOrgInfo, this, &PersonalCard::editOrgInfo);
}

// Kind 3 is read as a user card and any other kind here as an organisation card; only kind 4 fills
// the organisation tree. m_uid is set before the fields are filled because setName and loadAvatar
// depend on it.
void PersonalCard::loadCardMsg()
{
    auto* mobile = findChild<QLineEdit*>("userMobile");
    IMBusinessMngr* messages = QtOrvanClient::instance()->IMMngr();
    QString name, signature, phone;
    int sex = 0;
    if (m_cardKind == 3) {
        Orvan::UserCard card;
        messages->GetUserCard(m_cardId, card);
        m_uid = card.uid;
        name = text(card.name);
        signature = text(card.signature);
        phone = text(card.mobile);
        sex = card.sex;
    } else {
        Orvan::OrgCard card;
        messages->GetOrgCard(m_cardId, card);
        m_uid = card.uid;
        // A card without a person's name is titled with the organisation's name.
        name = text(card.name.empty() ? card.org_name : card.name);
        signature = text(card.signature);
        phone = text(card.mobile);
        sex = card.sex;
        if (card.member_state == 1)
            m_btnChat->show();
    }
    // Not editable: even the user's own card gets no edit button when it comes from a message.
    updateButtons(m_uid, false);
    setName(name);
    setSignature(signature);
    // This image is used only when the card has no uid; otherwise loadAvatar takes the user's
    // stored photo.
    loadAvatar(text(QtOrvanClient::instance()->GetMsgImagePath(m_msgId, ".png")));
    mobile->setText(phone);
    setSexIcon(sex);
    if (m_cardKind == 4) {
        auto* tree = findChild<QTreeWidget*>("treeOrgInfo");
        tree->setAttribute(Qt::WA_MacShowFocusRect, false);
        m_orgInfo->initMember(tree, m_cardId, m_cardKind);
        m_orgInfo->loadOrgCardItems();
    }
}

// Picks the buttons by relation: the own card, if editable, gets edit and a clickable avatar; a
// friend gets star and chat; anyone else with a uid gets "add friend".
void PersonalCard::updateButtons(uint32_t uid, bool editable)
{
    const User* user = User::instance(false);
    if (editable && user && uid == user->uid) {
        m_btnEdit->show();
        m_avatarBtn->setEnabled(true);
        return;
    }
    Orvan::FriendInfo info;
    if (findFriend(uid, &info)) {
        m_btnStar->show();
        m_btnStar->setChecked(info.star != 0);
        // The tooltip names what the next click does, so a starred friend reads "取消星标".
        m_btnStar->setToolTip(info.star != 0 ? tr("取消星标") : tr("设置星标"));
        m_btnChat->show();
    } else if (uid != 0) {
        m_btnAddFriend->show();
    }
}

void PersonalCard::setName(const QString& name)
{
    m_titleName->setText(name);
    // Shows a long name from its beginning instead of its end.
    m_titleName->setCursorPosition(0);
    setPlainToolTip(m_titleName, name);
    // The title depends on m_uid through isOwnCard, so m_uid must be known before setName is
    // called.
    setWindowTitle(isOwnCard() ? tr("我的名片") : tr("%1的名片").arg(name));
}

void PersonalCard::setSignature(const QString& value)
{
    QString shown = value;
    // Line breaks go first, so the text can be measured and cut as one line.
    shown.remove('\r').remove('\n');
    // The cut is at twice the label's width, enough for about two wrapped lines: a label 150
    // pixels wide gets up to 300 pixels of text. The tooltip has the rest.
    setPlainText(m_showSignature, m_showSignature->fontMetrics().elidedText(shown, Qt::ElideRight,
                                                                            2 * m_showSignature->width()));
    setPlainToolTip(m_showSignature, shown);
}

void PersonalCard::setSexIcon(int sex)
{
    auto* label = findChild<QLabel*>("label_Sex");
    // 2 is male and 1 is female; any other value hides the icon.
    if (sex == 2 || sex == 1) {
        label->setPixmap(QPixmap(sex == 2 ? ":/Res/card/male.png" : ":/Res/card/female.png"));
        label->show();
    } else {
        label->hide();
    }
}

void PersonalCard::loadAvatar(const QString& givenPath)
{
    // A known uid wins over the given path; with neither, the current picture stays.
    if (m_uid != 0)
        setAvatarPath(text(managers::users()->GetUserPhotoPath(m_uid, true)));
    else if (!givenPath.isEmpty())
        setAvatarPath(givenPath);
}

void PersonalCard::slotEvent_userStatus(uint uid, bool available, bool phoneAvailable)
{
    if (uid != m_uid || !m_labelOnline)
        return;
    // Being available on the computer wins: the phone text appears only when phoneAvailable alone
    // is true.
    if (available || phoneAvailable) {
        m_labelOnline->setText(available ? tr("在线") : tr("手机在线"));
        m_labelOnline->setStyleSheet("color:#50CA4F");
    } else {
        m_labelOnline->setText(tr("离线"));
        m_labelOnline->setStyleSheet("color:#737373");
    }
}

void PersonalCard::slotEvent_userInfoUpdate(Orvan::UserInfo info, int errCode)
{
    // The signal is not limited to this person, so other users' updates and failed ones are
    // dropped here.
    if (errCode != 0 || info.uid != m_uid)
        return;
    setName(text(info.name));
    setSignature(text(info.signature));
}

void PersonalCard::slotEvent_friendChanged(Orvan::DATA_CHANGE_TYPE type, Orvan::FriendInfo info,
                                           bool onlySignature)
{
    // Removing the friend leaves the name and signature shown as they are.
    if (info.uid != m_uid || type == Orvan::DATA_REMOVED)
        return;
    setSignature(text(info.signature));
    if (!onlySignature)
        setName(text(info.name));
}

void PersonalCard::slotEvent_userNameChanged(uint uid, std::string name)
{
    if (uid == m_uid)
        setName(text(name));
}

void PersonalCard::slotEvent_userPhotoUpdate(uint uid, int errCode)
{
    // Updates are skipped while the avatar window exists; slotEvent_setMyPhoto has no such
    // condition.
    if (!ChangeAvatarWnd::instance(false) && errCode == 0 && uid == m_uid)
        loadAvatar(QString());
}

void PersonalCard::slotEvent_setMyPhoto(int errCode)
{
    // The signal carries no uid, so another person's open card reloads too, but from its own
    // m_uid.
    if (errCode == 0)
        loadAvatar(QString());
}

void PersonalCard::slotEvent_setSignature(int errCode)
{
    // Only a failure needs work: the edit is dropped and the signature read back from the user
    // record replaces the one shown.
    if (errCode == 0)
        return;
    m_signChanged = false;
    Orvan::UserInfo info;
    managers::users()->GetUserInfo(m_uid, info, false);
    setSignature(text(info.signature));
}

// If the uid was 0 at loading, the message's card is read again, so a uid recorded since then is
// used. The result can still be 0.
uint32_t PersonalCard::buttonUid()
{
    if (m_uid != 0 || m_cardKind == 0)
        return m_uid;
    IMBusinessMngr* messages = QtOrvanClient::instance()->IMMngr();
    if (m_cardKind == 3) {
        Orvan::UserCard card;
        messages->GetUserCard(m_cardId, card);
        return card.uid;
    }
    Orvan::OrgCard card;
    messages->GetOrgCard(m_cardId, card);
    return card.uid;
}

void PersonalCard::on_btnAddFriend_clicked()
{
    if (!signedIn()) {
        msgBox(tr("提示"), tr("您的Orvan处于离线状态，请登录再使用"));
        return;
    }
    openRosterRequest(buttonUid());
}

void PersonalCard::on_btnStar_clicked()
{
    // A checkable button toggles before clicked is emitted, so this is already the new state.
    // Starring while signed out arrives here as true and is set back to false below.
    const bool starred = m_btnStar->isChecked();
    if (!signedIn()) {
        m_btnStar->setChecked(!starred);
        msgBox(tr("提示"), tr("您的Orvan处于离线状态，请登录再使用"));
        return;
    }
    m_btnStar->setToolTip(starred ? tr("取消星标") : tr("设置星标"));
    managers::users()->SetStarFriend(buttonUid(), starred);
    // The contact list is updated only if its model already exists.
    if (FriendModel* friends = FriendModel::instance(false))
        friends->setStarred(buttonUid(), starred);
}

void PersonalCard::on_btnChat_clicked()
{
    openSingleChat(buttonUid());
}

// Invites to the first of m_groupIds only, even if the card was opened with several.
void PersonalCard::on_btnToGrp_clicked()
{
    if (!signedIn()) {
        msgBox(tr("提示"), tr("您的Orvan处于离线状态，请登录再使用"));
        return;
    }
    // Without a group there is nothing to invite to.
    if (!m_groupIds.empty())
        managers::orgs()->Invite2Group(buttonUid(), m_groupIds.front());
}

void PersonalCard::on_btnAvatar_clicked()
{
    // Reached only from the user's own editable card: build disables the avatar button and
    // updateButtons enables it there alone.
    ChangeAvatarWnd* wnd = ChangeAvatarWnd::instance(true);
    wnd->showNormal();
    wnd->raise();
}
