// The search modes of the message manager: the overview, all hits, one
// conversation's hits, the context of a hit and the way back; the wheel and
// the view's track events, which act by mode.
#include "client/pickers/MsgMgrWnd.h"

#include "client/chat/ChatBrowserActions.h"
#include "client/chat/ChatMsgItem.h"
#include "client/chat/ChatObjectClickHandler.h"
#include "client/chat/MsgRecordBrowser.h"
#include "client/chat/TxBlockData.h"
#include "client/chat/TxBlockFileData.h"
#include "client/chat/TxBlockKinds.h"
#include "client/chat/TxTracker.h"
#include "client/pickers/HistoryWindows.h"
#include "client/pickers/SearchScopeWnd.h"
#include "common/util/OHelperTime.h"
#include "core/messaging/IMBusinessMngr.h"

#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QToolTip>

#include <algorithm>

namespace {

// An overview line is padded with dashes to this display width, as textDisplayWidth counts it.
const int kLineWidth = 40;
const int kDotsDashes = 16;
const int kWheelStep = 120;
const int kWheelSumLimit = 480;
// A gap this long between two wheel steps at the edge drops the sum gathered so far.
const int64_t kWheelPauseMs = 100;

// The wheel sum of the process and the time of its last step.
int g_wheelSum = 0;
// Both values are reset together whenever a page grows or the pause runs out, and a sum of 0 marks
// the start of a new gesture.
int64_t g_wheelTime = 0;

// The overview line's prefix by room type; empty for rooms without a line.
QString overviewPrefix(int roomType)
{
    // My-device rooms fall to the default branch, so writeOverviewLine writes nothing for them.
    switch (roomType) {
    case Orvan::ROOM_TYPE_CHAT:
        return QObject::tr("联系人-");
    case Orvan::ROOM_TYPE_GROUPCHAT:
        return QObject::tr("群组-");
    case Orvan::ROOM_TYPE_BULLETIN:
        return QObject::tr("公告-");
    case Orvan::ROOM_TYPE_CUSTOMER_SERVICE:
        return QObject::tr("联系人-我的客服");
    default:
        return QString();
    }
}

// The grey header of a room's hits.
QString hitsHeaderPrefix(int roomType, bool roomHits)
{
    switch (roomType) {
    case Orvan::ROOM_TYPE_CHAT:
        return QObject::tr("联系人 - ");
    case Orvan::ROOM_TYPE_GROUPCHAT:
        return QObject::tr("群组 - ");
    case Orvan::ROOM_TYPE_CUSTOMER_SERVICE:
        // In a room's own hits the customer service header is the bare name; among the hits of all
        // rooms it gets the prefix.
        return roomHits ? QString() : QObject::tr("客服 - ");
    default:
        return QString();
    }
}

// ChatMsgItem takes a RoomMsg, so the hit is copied field by field; fields not set here keep
// whatever RoomMsg starts with.
Orvan::RoomMsg msgOfHit(const Orvan::MsgSearchItem& hit)
{
    Orvan::RoomMsg msg;
    msg.id = hit.id;
    msg.time = hit.time;
    msg.room_id = hit.room_id;
    msg.from_uid = hit.from_uid;
    msg.type = hit.type;
    msg.text = hit.text;
    return msg;
}

} // namespace

// Estimates the width of a text in a proportional font. UTF-8 bytes outside ASCII match neither
// test, so other characters are what is left of the UTF-16 length and count 2 each. For "群组-ab12"
// the length is 7 with 2 letters and 2 digits, leaving 3 others: 6 + 1.333332 + 2.666666 =
// 9.999998, which the cast cuts to 9.
int MsgMgrWnd::textDisplayWidth(const QString& text)
{
    int letters = 0;
    int digits = 0;
    for (const char c : text.toUtf8()) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z'))
            ++letters;
        else if (byte >= '0' && byte <= '9')
            ++digits;
    }
    const int others = text.length() - letters - digits;
    return static_cast<int>(2 * others + 0.666666 * letters + 1.333333 * digits);
}

// Overview alone is the list of rooms with hits, search alone is a page of hits, and both false is
// a plain record or the context of a hit. Paging, wheel, tooltips and double clicks all branch on
// this pair, so it is set before a page is written.
void MsgMgrWnd::setSearchModes(bool search, bool overview)
{
    m_searchMode = search;
    m_overviewMode = overview;
}

void MsgMgrWnd::on_btnSearch_clicked()
{
    startSearch();
}

void MsgMgrWnd::startSearch()
{
    const QString key = m_keywordEdit->text().trimmed();
    // An empty keyword leaves the search and lists the contacts with the first room open.
    if (key.isEmpty()) {
        m_view->setKeywordHighlight(false);
        showRoomList(Orvan::ROOM_TYPE_CHAT, std::string());
        return;
    }
    // Keyword and scope are fixed here, so later typing in the edit does not change the hits being
    // paged until a new search starts.
    m_keyword = key;
    m_scopeDays = HistoryPager::scopeDays(m_scopeIndex);
    showSearchOverview();
}

void MsgMgrWnd::showSearchOverview()
{
    setSearchModes(false, true);
    m_ret->show();
    // Cleared so that on_btnRet_clicked does not take the next context for one reached from a
    // room's hits.
    m_roomSearch = false;
    m_view->setHoverHighlight(false);
    m_view->setHoverFrame(true);
    m_view->setKeywordHighlight(false);
    m_view->clearMsgs();
    const std::string key = m_keyword.toStdString();
    // The empty room id makes this a search over all rooms.
    m_pager.setSearch(key, m_scopeDays, std::string());
    const int count = m_pager.searchCount();
    m_title->setStyleSheet(QStringLiteral(
        "background-color:rgb(255,255,0);border:1px groove gray;border-radius:10px;padding:4px 80px;"));
    m_title->setText(tr("共搜索到%1条消息记录").arg(count));
    // The page buttons lead nowhere from the overview.
    for (QPushButton* b : {m_first, m_prev, m_next, m_last})
        b->setEnabled(false);
    if (count == 0 || !m_im)
        return;
    const auto range = HistoryPager::searchTimeRange(m_scopeDays);
    std::vector<Orvan::MsgSearchBrief> briefs = m_im->GetSrchMsgsBrief(key, range.first, range.second);
    // The first line has room type 0 and no room id, the pair that openSearchResults takes as the
    // request for all hits.
    Orvan::RoomMsg all;
    all.text = tr("查看全部搜索结果").toStdString();
    ChatMsgItem item(0, &all);
    m_view->insertHtmlMsg(item);
    // Longer room ids come first, and the stable sort keeps the given order among equals: id
    // lengths 5, 12, 12 become 12, 12, 5 with the two long ones in their old order.
    std::stable_sort(briefs.begin(), briefs.end(),
                     [](const Orvan::MsgSearchBrief& a, const Orvan::MsgSearchBrief& b) {
                         return a.room_id.size() > b.room_id.size();
                     });
    for (const Orvan::MsgSearchBrief& brief : briefs)
        writeOverviewLine(brief);
}

// Writes one room's line: prefix, name, dashes and hit count. The message carries the room id,
// which a double click needs to open that room's hits. The caller has already made sure that m_im
// is set.
void MsgMgrWnd::writeOverviewLine(const Orvan::MsgSearchBrief& brief)
{
    Orvan::RoomInfo info;
    m_im->GetRoomInfo(brief.room_id, info);
    const QString prefix = overviewPrefix(info.type);
    if (prefix.isEmpty())
        return;
    QString line =
        prefix + QString::fromStdString(
                     !info.name.empty()
                         ? info.name
                         : m_im->GetRoomDefaultName(brief.room_id, static_cast<Orvan::ROOM_TYPE>(info.type)));
    // A line with fewer than three dots is filled up to width 40, so "群组-ab12" of width 9 gets 31
    // dashes, and one already at 40 or more gets none. With three dots or more the dashes are a
    // fixed 16.
    if (line.toUtf8().count('.') < 3)
        line += QString(std::max(0, kLineWidth - textDisplayWidth(line)), QLatin1Char('-'));
    else
        line += QString(kDotsDashes, QLatin1Char('-'));
    line += tr("--中搜索到 %1 条记录").arg(brief.count);
    Orvan::RoomMsg msg;
    msg.room_id = brief.room_id;
    msg.text = line.toStdString();
    ChatMsgItem item(info.type, &msg);
    m_view->insertHtmlMsg(item);
}

// Leads from an overview line to its hits, and from a context back to them. showRoom must come
// first: it rebuilds the list and shows a plain record, which resets the modes, the title and
// m_currentRoom, and it sets the tab type that the search title is worded by.
void MsgMgrWnd::openSearchResults(int roomType, const std::string& roomId)
{
    if (roomType == 0 && roomId.empty()) {
        m_roomSearch = false;
        m_ret->hide();
        showAllSearchResults();
        return;
    }
    showRoom(roomType, roomId);
    QString name;
    roomDisplayName(roomId, roomType, name);
    setSearchTitle(name);
    selectRoomItemByName(name);
    showRoomSearchResults(roomId);
}

void MsgMgrWnd::showAllSearchResults()
{
    setSearchModes(true, false);
    m_view->setHoverHighlight(true);
    m_view->setHoverFrame(false);
    m_view->setKeywordHighlight(true);
    m_view->setKeyword(m_keyword);
    m_pager.setSearch(m_keyword.toStdString(), m_scopeDays, std::string());
    const int count = m_pager.searchCount();
    // Without hits the pager is not stepped and the title alone tells the result.
    if (count <= 0) {
        m_view->clearMsgs();
        m_title->setText(tr("没有找到相关记录"));
        return;
    }
    m_title->setText(tr("已搜索到%1条消息记录").arg(count));
    m_pager.searchStep(HistoryPager::Last);
    showSearchPage(false);
    m_view->scrollToBottom();
    updatePageButtons();
}

void MsgMgrWnd::showRoomSearchResults(const std::string& roomId)
{
    setSearchModes(true, false);
    m_roomSearch = true;
    m_view->setHoverHighlight(true);
    m_view->setHoverFrame(false);
    m_view->setKeywordHighlight(true);
    m_view->setKeyword(m_keyword);
    // growPage and pageStep return to this room once the hits give way to a record.
    m_currentRoom = roomId;
    m_pager.setSearch(m_keyword.toStdString(), m_scopeDays, roomId);
    m_pager.searchStep(HistoryPager::Last);
    showSearchPage(true);
    m_view->scrollToBottom();
    updatePageButtons();
    // Ends the waiting picture that setSearchTitle started through showTitle.
    setWaiting(false);
}

// Writes the pager's present hits with a grey header wherever the room changes. Headers follow
// runs, not rooms: hits from A, A, B, A give three headers, A, B and A.
void MsgMgrWnd::showSearchPage(bool roomHits)
{
    m_view->clearMsgs();
    const std::vector<Orvan::MsgSearchItem> hits = m_pager.searchHits();
    std::string lastRoom;
    int roomType = Orvan::ROOM_TYPE_CHAT;
    bool leftOut = false;
    for (const Orvan::MsgSearchItem& hit : hits) {
        // Skipped before the room test, so a run made only of such hits leaves no header behind.
        if (hit.type == 0)
            continue;
        if (hit.room_id != lastRoom) {
            lastRoom = hit.room_id;
            Orvan::RoomInfo info;
            if (m_im)
                m_im->GetRoomInfo(hit.room_id, info);
            roomType = info.type;
            // Decided once per run and kept for the hits that follow, so a left-out room shows
            // neither header nor messages.
            leftOut = roomType == 0 || roomType == Orvan::ROOM_TYPE_MYDEVICE;
            if (!leftOut) {
                const std::string name =
                    !info.name.empty() || !m_im
                        ? info.name
                        : m_im->GetRoomDefaultName(hit.room_id, static_cast<Orvan::ROOM_TYPE>(roomType));
                m_view->writePlainLine(hitsHeaderPrefix(roomType, roomHits) + QString::fromStdString(name),
                                       QColor("#808080"));
            }
        }
        if (leftOut)
            continue;
        const Orvan::RoomMsg msg = msgOfHit(hit);
        ChatMsgItem item(roomType, &msg);
        m_view->insertMsg(item);
    }
    updatePageButtons();
}

void MsgMgrWnd::setSearchTitle(const QString& name)
{
    const QString record = recordTitleText(name);
    // For a tab without a title text the result stays empty instead of being the suffix alone.
    showTitle(name, record.isEmpty() ? record : record + tr("中搜索"),
              QStringLiteral("background-color:rgb(255,255,0);border:1px groove gray;border-radius:5px;"
                             "padding:2px 80px;"));
}

// Rows are compared by display name, so the name must come from roomDisplayName as in addRoomRow.
// Of several rooms with the same name the first row is taken, and without a match the selection
// stays.
void MsgMgrWnd::selectRoomItemByName(const QString& name)
{
    for (int row = 0; row < m_list->count(); ++row) {
        QListWidgetItem* item = m_list->item(row);
        if (item->data(kNameRole).toString() == name) {
            item->setSelected(true);
            m_list->scrollToItem(item);
            return;
        }
    }
}

// Shows a hit among its neighbouring messages. The room is found from the message id. showRoom
// first opens the tab's first room, so title, selection and page are set after it to replace what
// it showed.
void MsgMgrWnd::locateContext(int roomType, const std::string& msgId, int64_t time)
{
    std::string room;
    if (m_im)
        m_im->GetRoomIdByMsgId(msgId, room);
    showRoom(roomType, std::string());
    QString name;
    roomDisplayName(room, roomType, name);
    setRecordTitle(name);
    selectRoomItemByName(name);
    showContext(room, msgId, time);
}

void MsgMgrWnd::showContext(const std::string& roomId, const std::string& msgId, int64_t time)
{
    // m_roomSearch is left as it is: if still true, the return button leads from the context back
    // to the room's hits.
    setSearchModes(false, false);
    m_view->setHoverHighlight(false);
    m_view->setHoverFrame(false);
    m_view->setKeywordHighlight(true);
    m_view->setKeyword(m_keyword);
    m_currentRoom = roomId;
    m_pager.setRoom(roomId);
    m_pager.recordContext(msgId, time);
    showRecordPage();
    m_view->scrollToBottom();
    setWaiting(false);
}

// Goes back one level: from the overview to the record of the room last shown from the list, from
// a room's hits to the overview, and from a context to the hits of the room noted at the double
// click in the overview.
void MsgMgrWnd::on_btnRet_clicked()
{
    if (m_overviewMode) {
        backToRoomRecord(m_selectedName, m_selectedRoom);
        m_ret->hide();
    } else if (m_roomSearch && m_searchMode) {
        showSearchOverview();
    } else if (m_roomSearch) {
        openSearchResults(m_retRoomType, m_retRoomId);
    }
}

void MsgMgrWnd::on_btnSearchDropped_clicked()
{
    QPushButton* dropped = button("btnSearchDropped");
    auto* scope = new SearchScopeWnd(this, m_scopeIndex);
    // The button's corner is turned into screen coordinates, while its rect gives the size to
    // place the window below.
    scope->placeBelow(dropped->mapToGlobal(QPoint(0, 0)), dropped->rect());
    scope->bringToFront();
    connect(scope, &SearchScopeWnd::sigResult, this, &MsgMgrWnd::slotSigResult);
}

// A new scope takes effect at once by repeating the search with the text now in the edit.
void MsgMgrWnd::slotSigResult(int scopeIndex)
{
    m_scopeIndex = scopeIndex;
    startSearch();
}

// Gathers wheel steps at either end of the page and grows the page once they add up to 120 in one
// direction. Two steps of 60 that are 50 ms apart reach 120 and load older messages; with 150 ms
// between them the second only resets the sum.
void MsgMgrWnd::slotSrchviewScrolled(int delta)
{
    const QScrollBar* bar = m_view->verticalScrollBar();
    // Away from both ends the wheel is plain scrolling. A page too short to scroll has equal ends
    // and passes.
    if (bar->value() != bar->minimum() && bar->value() != bar->maximum())
        return;
    const int64_t now = OHelper::GetTickMs();
    if (g_wheelSum == 0) {
        g_wheelTime = now;
        g_wheelSum += delta;
    } else if (g_wheelSum < kWheelSumLimit) {
        if (now - g_wheelTime >= kWheelPauseMs) {
            g_wheelSum = 0;
            g_wheelTime = 0;
            return;
        }
        g_wheelSum += delta;
        g_wheelTime = now;
    }
    if (g_wheelSum <= -kWheelStep || g_wheelSum >= kWheelStep) {
        const bool older = g_wheelSum > 0;
        // Reset before growing, so the next page needs a full sum of its own.
        g_wheelSum = 0;
        g_wheelTime = 0;
        growPage(older);
    }
}

// Adds messages at one end and rewrites the page, which would lose the scroll position. Height and
// bar value are therefore read before the rewrite.
void MsgMgrWnd::growPage(bool older)
{
    QScrollBar* bar = m_view->verticalScrollBar();
    const qreal height = m_view->document()->size().height();
    const int value = bar->value();
    if (m_overviewMode)
        return;
    if (m_searchMode) {
        if (m_pager.growSearch(older))
            showSearchPage(m_roomSearch);
    } else {
        m_pager.setRoom(m_currentRoom);
        if (m_pager.growRecord(older))
            showRecordPage();
    }
    // The bar moves by the height gained: with rows added above, a height going from 900 to 1400
    // turns value 0 into 500, and the messages seen before stay in place.
    bar->setValue(value + static_cast<int>(m_view->document()->size().height() - height));
}

void MsgMgrWnd::slotBrowserTrackEvent(int event, bool&)
{
    // Null when the tracked block carries no data.
    auto* data = static_cast<TxBlockData*>(m_view->trackedBlock().userData());
    switch (event) {
    case TxTracker::EnterBlock:
    case TxTracker::LeaveBlock:
        trackToolTip();
        break;
    case TxTracker::Click:
        if (data && data->kind == TxBulletinBlock && windows() &&
            data->rect.contains(m_view->viewport()->mapFromGlobal(QCursor::pos()))) {
            Orvan::RoomMsg msg;
            if (m_im && m_im->GetRoomMsg(data->msgId, msg))
                windows()->openBulletinDetail(0, msg.text, data->msgId);
        }
        break;
    case TxTracker::DoubleClick: {
        if (!data)
            break;
        // Writing the next page frees the block data.
        const int roomType = data->roomType;
        const std::string roomId = data->roomId;
        const std::string msgId = data->msgId;
        const int64_t time = data->time;
        if (m_overviewMode) {
            // Kept for on_btnRet_clicked, which reopens these hits from a context.
            m_retRoomType = roomType;
            m_retRoomId = roomId;
            openSearchResults(roomType, roomId);
        } else if (m_searchMode) {
            locateContext(roomType, msgId, time);
        }
        break;
    }
    case TxTracker::HoverChanged:
        m_view->actions()->showActionMenu(m_view->trackedButtonId() == TxBlockFileData::MoreId);
        break;
    case TxTracker::ButtonClick:
        ChatObjectClickHandler().handleClick(m_currentRoom, m_tabRoomType, m_view->trackedButtonId(), data);
        break;
    default:
        break;
    }
}

// Shows the double-click hint of the two search modes over blocks that carry data; elsewhere in
// those modes it takes a visible tip away. A plain record or a context has no hint.
void MsgMgrWnd::trackToolTip()
{
    QString tip;
    if (m_searchMode)
        tip = tr("双击定位上下文");
    else if (m_overviewMode)
        tip = tr("双击查看");
    else
        return;
    if (m_view->trackedBlock().userData())
        m_view->setToolTip(tip);
    else
        QToolTip::hideText();
}
