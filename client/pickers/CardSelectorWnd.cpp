/*
 * Lets the user pick people, each with a card kind, and sends their cards to one room. The picked
 * rows hold the uid, the kind and the group, and these decide what is sent. OK takes the uids from
 * the rows, a pool thread fetches the profiles, and back on the GUI thread sendCards() either
 * starts the fetch again or sends one card per row and closes the window. The kind is kept both in
 * picked() and in the row, so the two must change together.
 */
#include "client/pickers/CardSelectorWnd.h"

#include "client/app/ChatOpeners.h"
#include "client/app/QtOrvanClient.h"
#include "client/chat/IChatWnd.h"
#include "client/contacts/PYSearchListDelegate.h"
#include "client/contacts/PYSearchView.h"
#include "client/contacts/SessionModel.h"
#include "client/framework/ListItemDelegate.h"
#include "client/framework/PoolWork.h"
#include "client/framework/TreeItemDelegate.h"
#include "client/app/CoreManagers.h"
#include "core/client/OrganizationMngr.h"
#include "core/client/UserMngr.h"
#include "core/messaging/IMBusinessMngr.h"

#include <QListWidget>
#include <QPushButton>

#include <algorithm>

namespace {

// The limit also stands as the 6 in the counter text "已选人数：%1/6", so both have to change together.
const int kMaxCards = 6;

// The groups from the organisation's root down to the group, joined by "/".
std::string groupPath(uint32_t groupId)
{
    if (groupId == 0)
        return std::string();
    std::vector<std::string> path = QtOrvanClient::instance()->OrgMngr()->GetFullOrgPath(groupId);
    // The path arrives with the group itself first: {"Dev", "Company"} becomes "Company/Dev".
    std::reverse(path.begin(), path.end());
    std::string joined;
    for (const std::string& name : path)
        joined += (joined.empty() ? "" : "/") + name;
    return joined;
}

// Combines the person's profile with his member record in the group. With group 0, or when no
// member record is found, the email, telephone, position, org_name and custom_data keep their
// defaults; with group 0 the path is empty too.
Orvan::OrgCard orgCardOf(uint32_t uid, uint32_t groupId, const Orvan::UserInfo& profile)
{
    Orvan::OrgCard card;
    card.uid = uid;
    card.mobile = profile.mobile;
    card.name = profile.name;
    card.sex = profile.sex;
    card.signature = profile.signature;
    card.photourl = profile.photourl;
    card.member_state = 1;
    OrganizationMngr* orgs = QtOrvanClient::instance()->OrgMngr();
    Orvan::MemberInfo member;
    const uint64_t memberId = groupId ? orgs->GetMemberId(groupId, uid) : 0;
    if (memberId && orgs->GetMemberInfo(memberId, member)) {
        card.email = member.email;
        card.telephone = member.telephone;
        card.position = member.position;
        card.org_name = member.name;
        card.custom_data = member.custom_data;
    }
    card.org_info = groupPath(groupId);
    return card;
}

} // namespace

CardSelectorWnd::CardSelectorWnd(QWidget* parent, const std::string& roomId)
    : ContactPickerWnd(
          parent, Texts{":/wnd/CardSelectorWnd.xml", tr("已选人数：%1/6"), tr("已经达到最大人数"), 1, false},
          kMaxCards),
      m_roomId(roomId)
{
    setResizable(false);
    setupUi();
    setWindowTitle(tr("选择要发送的名片"));
}

CardSelectorWnd::~CardSelectorWnd() = default;

// Sets or clears the tick in the list that belongs to the kind and in the search results, which
// keep separate ticks for friends and members. The kind passed must be the one the tick was set
// with, or the old tick stays.
void CardSelectorWnd::setPickedMark(uint32_t uid, int cardKind, bool on)
{
    if (cardKind == FriendCard)
        m_friendDelegate->setUidSelected(uid, on);
    else
        m_treeDelegate->setUidSelected(uid, on);
    m_searchView->listDelegate()->setChecked(uid, on,
                                             cardKind == FriendCard ? PYSearchListDelegate::CheckFriend
                                                                    : PYSearchListDelegate::CheckMember);
    repaintSources();
}

// A click adds a new person, switches the kind of one picked the other way, or removes one picked
// the same way. Someone picked as a friend and then clicked in the tree therefore becomes an
// organisation card, and a second click in the tree removes him. The limit matters only when
// adding, so switching and removing still work with six people picked.
void CardSelectorWnd::togglePerson(const PersonClick& click)
{
    int kind = FriendCard;
    uint32_t groupId = 0;
    if (click.source == FromTree) {
        kind = OrgCard;
        groupId = click.groupId;
    } else if (click.source == FromSearch && !click.friendResult) {
        // A search result carries no group here, so groupId stays 0.
        kind = OrgCard;
    }
    const auto picked = this->picked().find(click.uid);
    if (picked == this->picked().end()) {
        if (isFull())
            return;
        addPickedUser(click.uid, click.name, click.avatar, kind);
        // The group can be stored only now, because addPickedUser() creates the row.
        pickedRowOf(click.uid)->setData(OrgGroupRole, groupId);
    } else if (picked->second != kind) {
        setCardKind(click.uid, kind, groupId);
    } else {
        removePickedUser(click.uid);
    }
}

void CardSelectorWnd::setCardKind(uint32_t uid, int cardKind, uint32_t groupId)
{
    QListWidgetItem* row = pickedRowOf(uid);
    if (!row)
        return;
    // The old kind is read from the row, so its tick must be cleared before the role is
    // overwritten below.
    setPickedMark(uid, row->data(CardKindRole).toInt(), false);
    setPickedMark(uid, cardKind, true);
    picked()[uid] = cardKind;
    row->setData(CardKindRole, cardKind);
    // A switch to a friend card or from a search result brings group 0, and the group stored
    // earlier is then kept.
    if (groupId != 0)
        row->setData(OrgGroupRole, groupId);
}

void CardSelectorWnd::slotRemoveSelectItem(const QModelIndex& index)
{
    removePickedRow(m_pickedList->item(index.row()));
}

void CardSelectorWnd::on_btnMainOK_clicked()
{
    if (refuseOffline())
        return;
    std::vector<uint32_t> uids;
    for (int i = 0; i < m_pickedList->count(); ++i)
        uids.push_back(m_pickedList->item(i)->data(IdRole).toUInt());
    // Keeps a second click from starting another fetch and sending the cards twice.
    m_ok->setEnabled(false);
    fetchProfiles(uids);
}

// The inner function runs in the pool and touches no widgets; the one it returns runs on the GUI
// thread. Each uid adds one entry, failed or not, so fetched[i] always belongs to uids[i], which
// sendCards() relies on.
void CardSelectorWnd::fetchProfiles(const std::vector<uint32_t>& uids)
{
    runInPool(this, [this, uids]() -> GuiAnswer {
        UserMngr* users = QtOrvanClient::instance()->UsrMngr();
        std::vector<Fetched> fetched;
        for (uint32_t uid : uids) {
            fetched.emplace_back();
            // Without an answer the profile holds what the store knew.
            fetched.back().ok = users->GetUserInfoFromCMS(uid, fetched.back().profile) == Orvan::OK;
        }
        return [this, uids, fetched] { sendCards(uids, fetched); };
    });
}

void CardSelectorWnd::sendCards(const std::vector<uint32_t>& uids, const std::vector<Fetched>& fetched)
{
    // Each failed profile asks its own question. Agreeing fetches all the profiles again and ends
    // this round; declining moves on to the next failure. When every retry is declined, the cards
    // are sent with what the profiles hold.
    for (const Fetched& one : fetched) {
        if (one.ok || msgBox(tr("提示"), tr("获取成员最新名片信息失败，是否重新获取？"), true) != 1)
            continue;
        if (refuseOffline()) {
            // Being offline ends the attempt but keeps the window open, so OK must work again.
            m_ok->setEnabled(true);
            return;
        }
        fetchProfiles(uids);
        return;
    }
    // Without an open window the room's stored type; nothing is written.
    IChatWnd* chat = dynamic_cast<IChatWnd*>(chatWndOfRoom(m_roomId));
    const int roomType = chat ? chat->chatRoomType() : managers::im()->GetRoomType(m_roomId);
    // Goes by the rows as they are now and finds each profile by uid, not by row number. With uids
    // {5, 8, 9} and 5 removed meanwhile, the row of 8 comes first but still gets fetched[1]. A row
    // whose uid was not fetched is skipped.
    for (int i = 0; i < m_pickedList->count(); ++i) {
        const QListWidgetItem* row = m_pickedList->item(i);
        const auto at = std::find(uids.begin(), uids.end(), row->data(IdRole).toUInt());
        if (at != uids.end())
            sendCard(row, fetched[size_t(at - uids.begin())].profile, roomType, chat);
    }
    close();
}

// Sends one card of the row's kind, then shows it in the open chat window, if there is one, and
// updates the room's session row. Both use the ids returned by the send, so the send has to come
// first.
void CardSelectorWnd::sendCard(const QListWidgetItem* row, const Orvan::UserInfo& profile, int roomType,
                               IChatWnd* chat)
{
    const uint32_t uid = row->data(IdRole).toUInt();
    const auto type = static_cast<Orvan::ROOM_TYPE>(roomType);
    IMBusinessMngr::SendResult sent;
    std::string shownName;
    if (row->data(CardKindRole).toInt() == FriendCard) {
        Orvan::UserCard card;
        card.uid = uid;
        card.mobile = profile.mobile;
        card.name = profile.name;
        card.sex = profile.sex;
        card.signature = profile.signature;
        card.photourl = profile.photourl;
        sent = managers::im()->SendUserCard(m_roomId, type, card, {});
        shownName = card.name;
    } else {
        const Orvan::OrgCard card = orgCardOf(uid, row->data(OrgGroupRole).toUInt(), profile);
        sent = managers::im()->SendOrgCard(m_roomId, type, card, {});
        // org_name holds the member's name in the group; without a member record it is empty and
        // the profile's name is shown.
        shownName = card.org_name.empty() ? card.name : card.org_name;
    }
    if (chat)
        chat->insertCardMsg(sent.first, static_cast<int64_t>(sent.second), uid,
                            QString::fromStdString(shownName));
    if (SessionModel* sessions = SessionModel::instance(false))
        sessions->updateSession(m_roomId, 0, 0, 3, QString(), sent.second, std::string(), {}, {});
}
