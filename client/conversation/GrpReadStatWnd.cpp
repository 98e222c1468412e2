/*
 * Shows who has and who has not read a message, in two member lists side by side in one small
 * dialog. showFor decides whether to open it and stores the members as single-chat room ids;
 * showEvent turns these back into user ids and names and fills both models. A mouse press records
 * the member and the buttons held, and the click or right-button release that follows decides from
 * that record whether the menu opens. The menu's actions then work on the recorded member, so the
 * press has to be handled first.
 */
#include "client/conversation/GrpReadStatWnd.h"

#include "client/app/ChatOpeners.h"
#include "client/app/ProfileCards.h"
#include "client/app/QtOrvanClient.h"
#include "client/chat/ChatTextEdit.h"
#include "client/contacts/MembListDelegate.h"
#include "client/contacts/MembListModel.h"
#include "client/contacts/MemberMenu.h"
#include "client/app/CoreManagers.h"
#include "client/conversation/ConversationCore_p.h"
#include "client/conversation/MentionInput.h"
#include "client/dialogs/RosterRequestWnd.h"
#include "core/messaging/IMBusinessMngr.h"

#include <QAction>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QVBoxLayout>

GrpReadStatWnd::GrpReadStatWnd(QWidget* parent) : BaseWnd(parent)
{
    loadDescription(QStringLiteral(":/wnd/grpReadStat.xml"), false);
    setResizable(false);
    setMinimumSize(315, 364);
    // The label and the model come back through the pointers. A label missing from the window
    // description stays null, which showEvent allows for.
    m_readView = addColumn("readlabel", "verticalLayout", &m_readLabel, &m_readModel);
    m_unreadView = addColumn("unreadlabel", "verticalLayout_2", &m_unreadLabel, &m_unreadModel);

    for (QListView* view : {m_readView, m_unreadView}) {
        connect(view, &QListView::doubleClicked, this, &GrpReadStatWnd::on_itemdoubleClicked);
        connect(view, &QListView::clicked, this, &GrpReadStatWnd::on_itemClicked);
        // Qt reports clicks of the left button only; a right click comes from
        // its release on the viewport.
        view->viewport()->installEventFilter(this);
    }
    connect(m_readView, &QListView::pressed, this, &GrpReadStatWnd::slotItemPressedRd);
    connect(m_unreadView, &QListView::pressed, this, &GrpReadStatWnd::slotItemPresseduRd);

    m_menu = new MemberMenu(this);
    connect(m_menu->sendMsgAction(), &QAction::triggered, this, &GrpReadStatWnd::slotSingleChat_GrpRduRd);
    connect(m_menu->showProfileAction(), &QAction::triggered, this, &GrpReadStatWnd::slotShowProfile_GrpRduRd);
    connect(m_menu->callTAAction(), &QAction::triggered, this, &GrpReadStatWnd::slotCallTA_GrpRduRd);
    connect(m_menu->addFriendAction(), &QAction::triggered, this, &GrpReadStatWnd::slotAddFriend_GrpRduRd);
    QMetaObject::connectSlotsByName(this);
}

GrpReadStatWnd::~GrpReadStatWnd() = default;

// Builds one column and hangs its list into the named layout. The model and the delegate are
// children of the view and are deleted with it.
QListView* GrpReadStatWnd::addColumn(const char* labelName, const char* layoutName, QLabel** label,
                                     MembListModel** model)
{
    *label = findChild<QLabel*>(QLatin1String(labelName));
    auto* layout = findChild<QVBoxLayout*>(QLatin1String(layoutName));
    auto* view = new QListView;
    view->setObjectName(QLatin1String(labelName) + QLatin1String("List"));
    *model = new MembListModel(view);
    view->setModel(*model);
    view->setItemDelegate(new MembListDelegate(view));
    view->setStyleSheet(QStringLiteral("::item {height:36;}"));
    view->setFrameShape(QFrame::NoFrame);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Adding the view to the layout also gives it a parent; without a layout the window is made
    // its parent, so it is still owned.
    if (layout)
        layout->addWidget(view);
    else
        view->setParent(this);
    return view;
}

GrpReadStatWnd* GrpReadStatWnd::showFor(QWidget* chatWnd, const std::map<uint32_t, bool>& readMap)
{
    int read = 0;
    for (const auto& member : readMap)
        read += member.second ? 1 : 0;
    // With 5 members, 1 to 4 readers open the window while 0 or 5 do not. An empty map has no
    // readers and returns here too.
    if (read == 0 || read >= int(readMap.size()))
        return nullptr;
    auto* wnd = new GrpReadStatWnd(chatWnd);
    // The ids are stored in their single-chat room form, which fill reverses. Both vectors must be
    // complete before the window shows, because showEvent reads them.
    for (const auto& member : readMap)
        (member.second ? wnd->readIds : wnd->unreadIds)
            .push_back(IMBusinessMngr::GetRoomIdForSingleChat(member.first));
    // A chat window at (100, 50) with a size of 1000 by 600 puts this one at (300, 170).
    if (chatWnd)
        wnd->move(chatWnd->pos() + QPoint(chatWnd->width() / 5, chatWnd->height() / 5));
    wnd->bringToFront();
    return wnd;
}

void GrpReadStatWnd::fill(MembListModel* model, const std::vector<std::string>& roomIds)
{
    IMBusinessMngr* messaging = QtOrvanClient::instance()->IMMngr();
    std::vector<std::pair<uint32_t, std::string>> members;
    for (const std::string& roomId : roomIds) {
        const uint32_t uid = IMBusinessMngr::GetSingleChatToUserId(roomId);
        // Without a messaging manager the members are still listed, but with empty names.
        members.emplace_back(uid, messaging ? messaging->GetNameOfUser(uid) : std::string());
    }
    model->setMembers(members);
}

void GrpReadStatWnd::showEvent(QShowEvent* event)
{
    if (m_readLabel)
        m_readLabel->setText(tr("已读：%1").arg(readIds.size()));
    if (m_unreadLabel)
        m_unreadLabel->setText(tr("未读：%1").arg(unreadIds.size()));
    fill(m_readModel, readIds);
    fill(m_unreadModel, unreadIds);
    BaseWnd::showEvent(event);
}

void GrpReadStatWnd::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    // Other keys go directly to QDialog, past any key handling in BaseWnd.
    QDialog::keyPressEvent(event);
}

// Turns a right-button release on either viewport into on_itemClicked for the row under the
// pointer. Left clicks already arrive through the clicked signal. The event is passed on
// afterwards, not swallowed.
bool GrpReadStatWnd::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        for (QListView* view : {m_readView, m_unreadView}) {
            if (watched == view->viewport() && mouse->button() == Qt::RightButton)
                on_itemClicked(view->indexAt(mouse->pos()));
        }
    }
    return BaseWnd::eventFilter(watched, event);
}

void GrpReadStatWnd::pressed(const QModelIndex& index)
{
    // Taken at the press, because by the time of the click or release the button is no longer
    // held.
    m_pressedButtons = QGuiApplication::mouseButtons();
    if (const RoomMemb* member = memberAt(index)) {
        m_pressedUid = member->uid;
        m_pressedName = member->name;
    }
}

void GrpReadStatWnd::slotItemPressedRd(const QModelIndex& index)
{
    pressed(index);
}

void GrpReadStatWnd::slotItemPresseduRd(const QModelIndex& index)
{
    pressed(index);
}

void GrpReadStatWnd::on_itemClicked(const QModelIndex& index)
{
    // True only if the right button alone was held at the press, so left clicks, which also end up
    // here, do nothing. The row passed in merely has to hold a member; the menu opens for the
    // member recorded at the press.
    if (m_pressedButtons == Qt::RightButton && memberAt(index))
        m_menu->popUpFor(m_pressedUid);
}

void GrpReadStatWnd::on_itemdoubleClicked(const QModelIndex& index)
{
    if (const RoomMemb* member = memberAt(index))
        openSingleChat(member->uid);
}

void GrpReadStatWnd::slotSingleChat_GrpRduRd()
{
    openSingleChat(m_pressedUid);
}

void GrpReadStatWnd::slotShowProfile_GrpRduRd()
{
    openPersonalCard(m_pressedUid, 0, 0);
}

void GrpReadStatWnd::slotAddFriend_GrpRduRd()
{
    openRosterRequest(m_pressedUid);
}

void GrpReadStatWnd::slotCallTA_GrpRduRd()
{
    // The parent is the chat window given to showFor, and its input is found by type. Without a
    // parent there is nowhere to put the mention.
    if (QWidget* chatWnd = parentWidget())
        insertMentionAtCursor(chatWnd->findChild<ChatTextEdit*>(), m_pressedUid, m_pressedName);
}
