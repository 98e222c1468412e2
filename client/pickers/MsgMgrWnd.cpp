/*
 * Builds the message manager window and shows the record of one room at a time, page by page. A
 * tab press, a refresh or openAtRoom ends in showRoomList, which fills the list and hands the
 * current row to showRoomRecord; backToRoomRecord then steps m_pager and showRecordPage writes its
 * messages into m_view. The search code uses the same pager, view and title, so the mode flags
 * decide what the page buttons step through, and the pager gets its room again before a record
 * step. m_currentRoom is the room on show, m_selectedRoom the one last opened from the list.
 */
#include "client/pickers/MsgMgrWnd.h"

#include "client/app/AvatarMgr.h"
#include "client/app/ChatOpeners.h"
#include "client/app/ProfileCards.h"
#include "client/app/QtOrvanClient.h"
#include "client/chat/ChatBrowserActions.h"
#include "client/chat/ChatMsgItem.h"
#include "client/chat/ChatObjectClickHandler.h"
#include "client/chat/MsgRecordBrowser.h"
#include "client/chat/TxBlockData.h"
#include "client/chat/TxBlockKinds.h"
#include "client/chat/TxTracker.h"
#include "client/framework/ListItemDelegate.h"
#include "client/framework/Menu.h"
#include "client/framework/Picview.h"
#include "client/framework/PlainText.h"
#include "client/framework/UiLoader.h"
#include "client/framework/WidgetHelpers.h"
#include "client/pickers/HistoryWindows.h"
#include "core/messaging/IMBusinessMngr.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMovie>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

MsgMgrWnd* g_msgMgrWnd = nullptr;
HistoryWindows* g_historyWindows = nullptr;

// Item data of the room rows, numbered from Qt::UserRole up to stay clear of Qt's own roles.
const int kRoomIdRole = Qt::UserRole + 2;
const int kAvatarRole = Qt::UserRole + 5;
const QSize kAvatarSize(26, 26);

std::string roomIdOf(const QListWidgetItem* item)
{
    return item->data(kRoomIdRole).toString().toUtf8().toStdString();
}

// Null while there is no client. m_im may therefore be null, in which case showRoomList shows an
// empty list.
IMBusinessMngr* messaging()
{
    QtOrvanClient* client = QtOrvanClient::instance();
    return client ? client->IMMngr() : nullptr;
}

} // namespace

// With create false the result is null when no window exists. The destructor clears the pointer,
// so a later call with create true builds a new window.
MsgMgrWnd* MsgMgrWnd::instance(bool create)
{
    if (!g_msgMgrWnd && create)
        g_msgMgrWnd = new MsgMgrWnd;
    return g_msgMgrWnd;
}

// Only the pointer is stored and it is never deleted here: the implementer must outlive its use or
// install null, which the bulletin click checks for.
void MsgMgrWnd::setWindows(HistoryWindows* windows)
{
    g_historyWindows = windows;
}

HistoryWindows* MsgMgrWnd::windows()
{
    return g_historyWindows;
}

// Members are built in the order of their declaration, so m_im must be declared before m_pager,
// which is built from it.
MsgMgrWnd::MsgMgrWnd() : BaseWnd(nullptr), m_im(messaging()), m_pager(m_im)
{
    connectCore();
    setupUi();
}

MsgMgrWnd::~MsgMgrWnd()
{
    // The check keeps a window other than the registered one from clearing the pointer.
    if (g_msgMgrWnd == this)
        g_msgMgrWnd = nullptr;
}

// Queued connections deliver from the event loop, so the slots, which use m_view, run after
// setupUi has created it. Their argument types must be known to Qt's meta-type system, or the
// events are not delivered.
void MsgMgrWnd::connectCore()
{
    QtOrvanClient* client = QtOrvanClient::instance();
    connect(client, &QtOrvanClient::fileStatusReport, this, &MsgMgrWnd::slotEvent_fileStatusReport,
            Qt::QueuedConnection);
    connect(client, &QtOrvanClient::p2pFtSend, this, &MsgMgrWnd::slotEvent_p2pFtSend, Qt::QueuedConnection);
    connect(client, &QtOrvanClient::p2pFtRecv, this, &MsgMgrWnd::slotEvent_p2pFtRecv, Qt::QueuedConnection);
}

// Null when no button has the name, so the names used here must match the object names in the
// loaded description.
QPushButton* MsgMgrWnd::button(const char* name) const
{
    return findChild<QPushButton*>(QLatin1String(name));
}

void MsgMgrWnd::setupUi()
{
    // Creates the window's own widgets; the lookups by name below find nothing before it.
    loadDescription(QStringLiteral(":/wnd/msgmgr.xml"), false);
    for (const char* name : {"btnContacts", "btnGroup"}) {
        QPushButton* tab = button(name);
        tab->setFont(makeFont(QStringLiteral("微软雅黑"), tab->font().pointSize()));
    }
    // The pane joins the window only when the splitter takes it further down, so its widgets are
    // looked up through pane and not through the window.
    QWidget* pane = loadUiWidget(QStringLiteral(":/ui/msgmgrview.ui"));
    m_keywordEdit = findChild<QLineEdit*>(QStringLiteral("lineEdit"));
    m_keywordEdit->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_keywordEdit->setStyleSheet(QStringLiteral("background-color:rgba(255,255,255,255)"));
    m_title = pane->findChild<QLabel*>(QStringLiteral("labelTip"));
    m_wait = pane->findChild<QLabel*>(QStringLiteral("label_wait"));
    // QLabel does not take ownership of a movie, so the label is made its parent to have it
    // deleted along.
    m_wait->setMovie(new QMovie(QStringLiteral(":/Res/MsgMgr/waiting.gif"), QByteArray(), m_wait));
    m_wait->hide();
    m_ret = pane->findChild<QPushButton*>(QStringLiteral("btnRet"));
    m_ret->setIcon(QIcon(QStringLiteral(":/images/MsgMgr/ret_hover.png")));
    m_ret->setIconSize(QSize(65, 23));
    m_ret->setFlat(false);
    m_ret->hide();
    m_first = pane->findChild<QPushButton*>(QStringLiteral("btnFirstPage"));
    m_prev = pane->findChild<QPushButton*>(QStringLiteral("btnPrePage"));
    m_next = pane->findChild<QPushButton*>(QStringLiteral("btnNextPage"));
    m_last = pane->findChild<QPushButton*>(QStringLiteral("btnLastPage"));

    m_view = new MsgRecordBrowser;
    m_view->setActions(new ChatBrowserActions(m_view));
    // The browser goes in at index 1 of the pane's layout, which has to be a QVBoxLayout or the
    // cast gives null.
    qobject_cast<QVBoxLayout*>(pane->layout())->insertWidget(1, m_view);

    auto* splitter = new QSplitter;
    findChild<QHBoxLayout*>(QStringLiteral("pageLayout"))->addWidget(splitter);
    m_list = new QListWidget(splitter);
    m_list->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_list->setStyleSheet(QStringLiteral("::item {height:36;}"));
    auto* delegate = new ListItemDelegate(m_list, false);
    delegate->showCheckBox = false;
    m_list->setItemDelegate(delegate);
    // With this policy the list emits customContextMenuRequested, which slotContextMenu answers.
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    splitter->addWidget(pane);
    splitter->setHandleWidth(1);
    splitter->setChildrenCollapsible(false);
    // Index 1 is the pane, after the list created at index 0. It takes the width gained when the
    // window grows, while the list starts at 156.
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({156});

    connect(m_view, &MsgRecordBrowser::viewImage, this, &MsgMgrWnd::slotViewImage);
    connect(m_list, &QListWidget::itemPressed, this, &MsgMgrWnd::slotItemPressed);
    connect(m_list, &QListWidget::itemClicked, this, &MsgMgrWnd::slotItemClicked);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &MsgMgrWnd::slotItemDoubleClicked);
    connect(m_list, &QListWidget::customContextMenuRequested, this, &MsgMgrWnd::slotContextMenu);
    connect(m_view, &MsgRecordBrowser::SrchviewScrolled, this, &MsgMgrWnd::slotSrchviewScrolled);
    // Connects the on_object_signal slots by object name. It searches the window's children, so it
    // has to run after the pane has been added.
    QMetaObject::connectSlotsByName(this);

    m_listMenu = new Menu(this);
    m_listMenu->addAction(tr("刷新"), this, &MsgMgrWnd::slotUpdateRecordAndLst);
    // Separator and card action are kept because slotContextMenu shows or hides them for each row.
    m_cardSeparator = m_listMenu->addSeparator();
    m_cardAction = m_listMenu->addAction(tr("查看名片"), this, &MsgMgrWnd::slotShowCard);

    // The signal passes a bool by reference, which cannot be queued; a direct call also runs the
    // slot while the tracked block is still the one of the event.
    connect(m_view, &MsgRecordBrowser::trackEvent, this, &MsgMgrWnd::slotBrowserTrackEvent,
            Qt::DirectConnection);
}

void MsgMgrWnd::openAtRoom(int roomType, const std::string& roomId)
{
    MsgMgrWnd* history = instance(true);
    history->showRoom(roomType, roomId);
    // showNormal also restores a minimized window, which raise alone would not.
    history->showNormal();
    history->raise();
}

// Switches to the tab of the room type and lists its rooms with roomId as the current one.
// Contacts and customer service share a tab. Other types return early and leave the window as it
// is.
void MsgMgrWnd::showRoom(int roomType, const std::string& roomId)
{
    const char* tab = nullptr;
    switch (roomType) {
    case Orvan::ROOM_TYPE_CHAT:
    case Orvan::ROOM_TYPE_CUSTOMER_SERVICE:
        tab = "btnContacts";
        break;
    case Orvan::ROOM_TYPE_GROUPCHAT:
        tab = "btnGroup";
        break;
    case Orvan::ROOM_TYPE_BULLETIN:
        tab = "btnAnnounce";
        break;
    default:
        return;
    }
    // Checking a button from code does not emit the group's pressed signal, so the list has to be
    // filled by the call below.
    button(tab)->setChecked(true);
    showRoomList(roomType, roomId);
}

void MsgMgrWnd::on_tabGroup_buttonPressed(int id)
{
    static const int kRoomTypes[] = {1, 2, 3, 4, 6};
    // QButtonGroup numbers buttons without an id of their own from -2 downwards, so -2 gives index
    // 0 and -4 gives index 2, which is type 3. An index above 4 would lie outside the table.
    const int k = std::abs(id + 2);
    if (k > 4)
        return;
    showRoomList(kRoomTypes[k], std::string());
    m_ret->hide();
}

// Refills the list for a tab and opens a room. An empty roomId takes the first row. A roomId that
// is not listed leaves no current row, so the page buttons are hidden and view and title are
// cleared.
void MsgMgrWnd::showRoomList(int roomType, const std::string& roomId)
{
    m_list->setCurrentItem(nullptr);
    // Deletes the items, so pointers to rows taken earlier must not be used after this.
    m_list->clear();
    m_tabRoomType = roomType;
    m_rooms = m_im ? m_im->GetRoomList() : std::vector<Orvan::RoomInfo>();
    for (const Orvan::RoomInfo& room : m_rooms) {
        // The contacts tab also holds the user's device and customer service; other types list
        // only their own rooms.
        const bool listed = roomType == Orvan::ROOM_TYPE_CHAT
                                ? room.type == Orvan::ROOM_TYPE_CHAT ||
                                      room.type == Orvan::ROOM_TYPE_MYDEVICE ||
                                      room.type == Orvan::ROOM_TYPE_CUSTOMER_SERVICE
                                : room.type == roomType;
        if (!listed)
            continue;
        QListWidgetItem* item = addRoomRow(room, roomType);
        if (!roomId.empty() && room.id == roomId)
            m_list->setCurrentItem(item);
    }
    if (roomId.empty() && m_list->count() > 0)
        m_list->setCurrentRow(0);
    setPageButtonsVisible(m_list->currentItem() != nullptr);
    // Does nothing for a null item, so an empty list keeps the cleared view.
    showRoomRecord(m_list->currentItem());
}

// Adds a row at the end of the list, which owns the item. The tab picks the kind of avatar; on the
// contacts tab the room's own type decides further, and a single chat gets the picture of the
// other user. Other tab types leave the avatar empty.
QListWidgetItem* MsgMgrWnd::addRoomRow(const Orvan::RoomInfo& room, int tabRoomType)
{
    QString name;
    roomDisplayName(room.id, room.type, name);
    QImage avatar;
    AvatarMgr* avatars = AvatarMgr::instance(true);
    if (tabRoomType == Orvan::ROOM_TYPE_CHAT || tabRoomType == Orvan::ROOM_TYPE_CUSTOMER_SERVICE) {
        if (room.type == Orvan::ROOM_TYPE_MYDEVICE)
            avatar = avatars->builtinAvatar(AvatarMgr::Device, kAvatarSize);
        else if (room.type == Orvan::ROOM_TYPE_CUSTOMER_SERVICE)
            avatar = avatars->builtinAvatar(AvatarMgr::Feedback, kAvatarSize);
        else
            avatar = avatars->userAvatar(IMBusinessMngr::GetSingleChatToUserId(room.id), kAvatarSize);
    } else if (tabRoomType == Orvan::ROOM_TYPE_GROUPCHAT) {
        avatar = avatars->builtinAvatar(AvatarMgr::Group, kAvatarSize);
    } else if (tabRoomType == Orvan::ROOM_TYPE_BULLETIN) {
        avatar = avatars->builtinAvatar(AvatarMgr::Bulletin, kAvatarSize);
    }
    auto* item = new QListWidgetItem(m_list);
    item->setData(kRoomIdRole, QString::fromStdString(room.id));
    item->setData(kNameRole, name);
    item->setData(kAvatarRole, QPixmap::fromImage(avatar));
    return item;
}

// Fills in the name for list and titles, or leaves it empty when the room is unknown or messaging
// is missing; showTitle then clears the title. The stored name goes first, then the fixed text for
// device and customer service, then the default name. Bulletins turn this round: the default name
// wins and the stored one fills in when it is empty.
void MsgMgrWnd::roomDisplayName(const std::string& roomId, int roomType, QString& name)
{
    name.clear();
    Orvan::RoomInfo info;
    if (!m_im || !m_im->GetRoomInfo(roomId, info))
        return;
    std::string stored = info.name;
    if (stored.empty() && info.type == Orvan::ROOM_TYPE_MYDEVICE)
        stored = tr("我的手机").toStdString();
    else if (stored.empty() && info.type == Orvan::ROOM_TYPE_CUSTOMER_SERVICE)
        stored = tr("我的客服").toStdString();
    std::string chosen;
    if (roomType == Orvan::ROOM_TYPE_BULLETIN) {
        chosen = m_im->GetRoomDefaultName(roomId, Orvan::ROOM_TYPE_BULLETIN);
        if (chosen.empty())
            chosen = stored;
    } else {
        chosen = stored.empty() ? m_im->GetRoomDefaultName(roomId, static_cast<Orvan::ROOM_TYPE>(roomType))
                                : stored;
    }
    name = QString::fromStdString(chosen);
}

void MsgMgrWnd::showRoomRecord(QListWidgetItem* item)
{
    if (!item)
        return;
    // Remembered as the place the return button leads to from the search overview. A null item
    // leaves the former one.
    m_selectedName = item->data(kNameRole).toString();
    m_selectedRoom = roomIdOf(item);
    backToRoomRecord(m_selectedName, m_selectedRoom);
}

// Shows the last page of a room and leaves every search mode. The title turns the waiting picture
// on and the last line turns it off. Keyword highlighting is not touched, so callers that come
// from a search switch it off themselves.
void MsgMgrWnd::backToRoomRecord(const QString& name, const std::string& roomId)
{
    setSearchModes(false, false);
    m_view->setHoverHighlight(false);
    m_view->setHoverFrame(false);
    setRecordTitle(name);
    m_currentRoom = roomId;
    m_pager.setRoom(roomId);
    m_pager.recordStep(HistoryPager::Last);
    showRecordPage();
    m_view->scrollToBottom();
    setWaiting(false);
}

// Worded by the tab, not by the room, so m_tabRoomType must be up to date before a title is set.
QString MsgMgrWnd::recordTitleText(const QString& name) const
{
    switch (m_tabRoomType) {
    case Orvan::ROOM_TYPE_CHAT:
    case Orvan::ROOM_TYPE_CUSTOMER_SERVICE:
        return tr("与%1的消息记录").arg(name);
    case Orvan::ROOM_TYPE_GROUPCHAT:
        return tr("在%1的消息记录").arg(name);
    case Orvan::ROOM_TYPE_BULLETIN:
        return tr("%1的公告记录").arg(name);
    default:
        return QString();
    }
}

void MsgMgrWnd::setRecordTitle(const QString& name)
{
    showTitle(name, recordTitleText(name),
              QStringLiteral("color:rgb(115,57,0);background-color:rgb(255,255,255);border:1px groove gray;"
                             "border-radius:0px;padding:2px 4px;"));
}

void MsgMgrWnd::showTitle(const QString& name, const QString& text, const QString& style)
{
    if (name.isEmpty()) {
        // Without its frame too: an empty framed label shows as a small box.
        m_title->clear();
        m_title->setStyleSheet(QString());
        return;
    }
    // The style first, so that the label is sized for the text with its padding.
    m_title->setStyleSheet(style);
    setPlainText(m_title, text);
    // Whoever sets a title with a name has to end this with setWaiting(false) once the page is
    // written; an empty name returns above without starting it.
    setWaiting(true);
}

void MsgMgrWnd::setWaiting(bool on)
{
    if (on) {
        m_wait->movie()->start();
        m_wait->show();
    } else {
        m_wait->hide();
        m_wait->movie()->stop();
    }
}

// Rewrites the view from the pager's messages and updates the buttons. The items get the type of
// the tab, which for a device room on the contacts tab is the chat type.
void MsgMgrWnd::showRecordPage()
{
    m_view->clearMsgs();
    const std::vector<Orvan::RoomMsg> msgs = m_pager.recordMessages();
    for (const Orvan::RoomMsg& msg : msgs) {
        // These are left out of the view, so a page can show fewer messages than the pager holds.
        if (msg.read == 2 || msg.type == 0)
            continue;
        ChatMsgItem item(m_tabRoomType, &msg);
        m_view->insertMsg(item);
    }
    updatePageButtons();
}

// First and previous lead to older messages, next and last to newer ones; a pair is disabled when
// the pager has reached its end.
void MsgMgrWnd::updatePageButtons()
{
    m_first->setEnabled(!m_pager.atOldest());
    m_prev->setEnabled(!m_pager.atOldest());
    m_next->setEnabled(!m_pager.atNewest());
    m_last->setEnabled(!m_pager.atNewest());
}

void MsgMgrWnd::setPageButtonsVisible(bool visible)
{
    for (QPushButton* b : {m_first, m_prev, m_next, m_last})
        b->setVisible(visible);
    // Hiding means that no room is open, so the view is emptied and the empty name clears the
    // title with its frame.
    if (visible)
        return;
    m_view->clearMsgs();
    setRecordTitle(QString());
}

// Steps through hits or through the record, depending on the mode; the overview has no pages and
// returns without scrolling.
void MsgMgrWnd::pageStep(HistoryPager::Step step)
{
    if (m_searchMode) {
        m_pager.searchStep(step);
        showSearchPage(m_roomSearch);
    } else if (!m_overviewMode) {
        // The pager also serves the searches, so the room is set again before stepping its record.
        m_pager.setRoom(m_currentRoom);
        m_pager.recordStep(step);
        showRecordPage();
    } else {
        return;
    }
    // Reading goes on where the eye expects it: at the top after moving forward or to the
    // beginning, at the bottom after moving back or to the end.
    if (step == HistoryPager::First || step == HistoryPager::Next)
        m_view->scrollToTop();
    else
        m_view->scrollToBottom();
}

void MsgMgrWnd::on_btnFirstPage_clicked()
{
    pageStep(HistoryPager::First);
}

void MsgMgrWnd::on_btnPrePage_clicked()
{
    pageStep(HistoryPager::Previous);
}

void MsgMgrWnd::on_btnNextPage_clicked()
{
    pageStep(HistoryPager::Next);
}

void MsgMgrWnd::on_btnLastPage_clicked()
{
    pageStep(HistoryPager::Last);
}

void MsgMgrWnd::slotItemPressed(QListWidgetItem*)
{
    // Noted at the press, because by the time of the click the button is already released and no
    // longer reported.
    m_pressedButtons = static_cast<int>(QGuiApplication::mouseButtons());
}

void MsgMgrWnd::slotItemClicked(QListWidgetItem* item)
{
    // Compares for the left button alone: a right click, or left and right held together, opens
    // nothing.
    if (m_pressedButtons != Qt::LeftButton)
        return;
    // backToRoomRecord keeps the highlighting, so the keyword of a former search would otherwise
    // stay marked in the record.
    m_view->setKeywordHighlight(false);
    showRoomRecord(item);
    m_ret->hide();
}

void MsgMgrWnd::slotItemDoubleClicked(QListWidgetItem* item)
{
    if (m_pressedButtons != Qt::LeftButton || !item || !m_im)
        return;
    const std::string roomId = roomIdOf(item);
    // The chat opens by the room's own type, since the contacts tab mixes several types.
    openChatByRoomType(m_im->GetRoomType(roomId), roomId, item->data(kNameRole).toString(), 0);
}

void MsgMgrWnd::slotContextMenu(const QPoint& pos)
{
    QListWidgetItem* item = m_list->itemAt(pos);
    Orvan::RoomInfo info;
    // The card entry is for single chats only; a click beside the rows or an unknown room gets the
    // refresh entry alone.
    const bool single =
        item && m_im && m_im->GetRoomInfo(roomIdOf(item), info) && info.type == Orvan::ROOM_TYPE_CHAT;
    m_cardSeparator->setVisible(single);
    m_cardAction->setVisible(single);
    // The position is relative to the viewport of the list, so it is mapped from there to the
    // screen.
    m_listMenu->exec(m_list->viewport()->mapToGlobal(pos));
}

void MsgMgrWnd::slotUpdateRecordAndLst()
{
    // Passing the room on show keeps it open across the refill. If it is no longer listed,
    // showRoomList clears the view.
    showRoomList(m_tabRoomType, m_currentRoom);
}

void MsgMgrWnd::slotShowCard()
{
    QListWidgetItem* item = m_list->currentItem();
    Orvan::RoomInfo info;
    if (!item || !m_im || !m_im->GetRoomInfo(roomIdOf(item), info) || info.type != Orvan::ROOM_TYPE_CHAT)
        return;
    openPersonalCard(static_cast<uint32_t>(std::strtoul(roomIdOf(item).c_str(), nullptr, 10)), 0, 0);
}

// Gives the viewer the room, time and id of the image's message before the picture is shown. They
// come from the block at the text cursor; without block data the time is 0 and the id empty.
void MsgMgrWnd::slotViewImage(const QString& path)
{
    const auto* data = static_cast<TxBlockData*>(m_view->textCursor().block().userData());
    Picview* viewer = Picview::picview();
    viewer->setImageMsgInfo(m_currentRoom, data ? data->time : 0, data ? data->msgId : std::string());
    viewer->showPicture(path, this);
}

void MsgMgrWnd::slotEvent_fileStatusReport(Orvan::FileInfo fileinfo, Orvan::FileInfoExt fileinfoext)
{
    m_view->emitFileTransfer(fileinfo, fileinfoext);
}

void MsgMgrWnd::slotEvent_p2pFtSend(std::string roomId, Orvan::P2PFtSendInfo info)
{
    m_view->emitP2pFileSend(roomId, info);
}

void MsgMgrWnd::slotEvent_p2pFtRecv(std::string roomId, Orvan::P2PFtRecvInfo info)
{
    m_view->emitP2pFileRecv(roomId, info);
}

void MsgMgrWnd::reject()
{
    // Calls QDialog directly, passing over any override in BaseWnd.
    QDialog::reject();
}

void MsgMgrWnd::keyPressEvent(QKeyEvent* event)
{
    // Returns before QDialog sees the key, which would press the dialog's default button on Enter.
    // Other keys, such as Escape, keep their usual effect.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        startSearch();
        return;
    }
    QDialog::keyPressEvent(event);
}
