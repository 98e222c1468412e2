/*
 * Builds a chat window from a read-only description, puts an AnnounceBrowser into its chat area
 * and turns the browser's track events into actions. For each event the base class goes first,
 * then the paragraph under the pointer is looked up and the kind in its block data picks the
 * target: a bulletin card leads to the detail window, a date line to the publisher's card. The
 * group id taken from the room id at construction ties the window to the organisation model.
 */
#include "client/conversation/AnnounceWnd.h"

#include "client/app/ProfileCards.h"
#include "client/chat/AnnounceBrowser.h"
#include "client/chat/ChatBrowserActions.h"
#include "client/chat/TxBlockData.h"
#include "client/chat/TxBlockKinds.h"
#include "client/chat/TxTracker.h"
#include "client/contacts/OrgModel.h"
#include "client/conversation/BulletinDetailWnd.h"
#include "core/messaging/IMBusinessMngr.h"

#include <QPushButton>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>

AnnounceWnd::AnnounceWnd(const std::string& roomId, const QString& name)
    : BaseChatWnd(Orvan::ROOM_TYPE_BULLETIN), groupId(IMBusinessMngr::GetBulletinGroupId(roomId)),
      bulletinName(name)
{
    // The parameter hides the base's member of the same name, hence this->.
    this->roomId = roomId;
    // The read-only form has none of the base's controls: only its own
    // button is wired.
    loadDescription(QStringLiteral(":/wnd/readAnnounce.xml"), false);
    if (auto* flex = findChild<QPushButton*>(QStringLiteral("btnFlex")))
        connect(flex, &QPushButton::clicked, this, &AnnounceWnd::on_btnFlex_clicked);
    setAcceptDrops(false);
    // Stored in the base's view pointer. announceBrowser() casts it back without a check, so view
    // must not be given another class of browser.
    view = new AnnounceBrowser(this);
    if (auto* area = findChild<QVBoxLayout*>(QStringLiteral("chatArea")))
        area->addWidget(view);
    setWindowTitle(tr("公告-") + bulletinName);
    if (QWidget* panel = findChild<QWidget*>(QStringLiteral("rightPanel")))
        panel->hide();
    if (QWidget* flex = findChild<QWidget*>(QStringLiteral("btnFlex")))
        flex->hide();
    titleButton = findChild<QPushButton*>(QStringLiteral("btnTitle"));
    view->setActions(new ChatBrowserActions(view));
    connect(view, &TextBrowser::viewImage, this, &AnnounceWnd::slotViewImage);
    connect(view, &BaseChatBrowser::trackEvent, this, &AnnounceWnd::slotBrowserTrackEvent);
    setMinimumSize(626, 546);
}

AnnounceWnd::~AnnounceWnd() = default;

AnnounceBrowser* AnnounceWnd::announceBrowser() const
{
    return static_cast<AnnounceBrowser*>(view);
}

void AnnounceWnd::slotBrowserTrackEvent(int event, bool& handled)
{
    BaseChatWnd::slotBrowserTrackEvent(event, handled);
    const QTextBlock block = view->trackedBlock();
    // Null when the pointer is over no paragraph or over one without block data; each use below
    // tests for it.
    auto* data = block.isValid() ? static_cast<TxBlockData*>(block.userData()) : nullptr;
    switch (event) {
    case TxTracker::Click:
        if (data && data->kind == TxBulletinBlock) {
            // With the group gone from the organisation model the click does nothing.
            if (OrgModel::instance(true)->findGroupNode(groupId))
                openBulletinDetail(int(groupId), QString(), data->msgId);
        } else if (data && data->kind == TxDateTimeBlock) {
            openPersonalCard(data->senderUid, 0, 0);
        }
        break;
    case TxTracker::EnterBlock:
        // The tracker names the entered paragraph right after this event.
        QTimer::singleShot(0, this, [this] {
            // Looked up again, because the block read at the top of the slot is still the one
            // before the move. With this as the timer's context, the call is dropped if the window
            // is destroyed first.
            const QTextBlock entered = view->trackedBlock();
            auto* now = entered.isValid() ? static_cast<TxBlockData*>(entered.userData()) : nullptr;
            if (now && now->kind == TxBulletinBlock)
                view->viewport()->setCursor(Qt::PointingHandCursor);
        });
        break;
    case TxTracker::LeaveBlock:
        // Reset for each kind of paragraph, so the hand set over a bulletin does not stay behind.
        view->viewport()->setCursor(Qt::ArrowCursor);
        break;
    default:
        break;
    }
}

void AnnounceWnd::showEvent(QShowEvent* event)
{
    BaseChatWnd::showEvent(event);
}

void AnnounceWnd::slotScreenShotStart()
{
    if (input)
        BaseChatWnd::slotScreenShotStart();
}

void AnnounceWnd::on_btnFlex_clicked()
{
    toggleSidePanel(QStringLiteral("rightPanel"));
}

void AnnounceWnd::on_btnViewAnnounce_clicked()
{
    showMsgHistory(Orvan::ROOM_TYPE_BULLETIN, roomId);
}
