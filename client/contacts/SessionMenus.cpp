#include "client/contacts/SessionMenus.h"

#include "client/contacts/ContactsCore_p.h"
#include "client/contacts/SessionData.h"
#include "client/contacts/SessionView.h"
#include "client/framework/Menu.h"
#include "core/db/msgdb/MsgRecords.h"

struct SessionMenus::Entries {
    std::unique_ptr<Menu> single, group, bulletin, device, service, mass;
    QAction* singleMute = nullptr;
    QAction* singlePin = nullptr;
    QAction* groupOpen = nullptr;
    QAction* groupRename = nullptr;
    QAction* groupMute = nullptr;
    QAction* groupPin = nullptr;
    QAction* groupRemove = nullptr;
    QAction* groupExit = nullptr;
    QAction* bulletinPin = nullptr;
    QAction* devicePin = nullptr;
    QAction* servicePin = nullptr;
    QAction* massPin = nullptr;
    QAction* massRemove = nullptr;
};

using contacts::tr;

namespace {

std::unique_ptr<Menu> newMenu(const char* name)
{
    auto menu = std::make_unique<Menu>();
    menu->setObjectName(tr(name));
    return menu;
}

QAction* checkable(Menu* menu, SessionView* view)
{
    QAction* action = menu->addAction(tr("消息免打扰"));
    action->setCheckable(true);
    QObject::connect(action, &QAction::toggled, view, &SessionView::slotMsgNoDisturb);
    return action;
}

template <typename Slot> QAction* entry(Menu* menu, const char* text, SessionView* view, Slot slot)
{
    return menu->addAction(tr(text), view, slot);
}

QString pinText(const SessionData& s)
{
    return s.topMost ? tr("取消置顶会话") : tr("置顶会话");
}

// Sets the check mark without running the slot.
void setCheckedQuietly(QAction* action, bool checked)
{
    const bool blocked = action->blockSignals(true);
    action->setChecked(checked);
    action->blockSignals(blocked);
}

} // namespace

SessionMenus::SessionMenus(SessionView* view) : m_e(std::make_unique<Entries>())
{
    buildSingle(view);
    buildGroup(view);
    buildBulletin(view);
    buildDevice(view);
    buildService(view);
    buildMass(view);
}

SessionMenus::~SessionMenus() = default;

void SessionMenus::buildSingle(SessionView* view)
{
    m_e->single = newMenu("simpleChatMenu");
    Menu* m = m_e->single.get();
    entry(m, "发送消息", view, &SessionView::slotOpenSession);
    m->addSeparator();
    entry(m, "查看名片", view, &SessionView::slotShowProfile);
    m_e->singleMute = checkable(m, view);
    m->addSeparator();
    m_e->singlePin = entry(m, "置顶会话", view, &SessionView::slotTopMost);
    entry(m, "删除会话", view, &SessionView::slotRemoveSession);
}

void SessionMenus::buildGroup(SessionView* view)
{
    m_e->group = newMenu("grpChatMenu");
    Menu* m = m_e->group.get();
    m_e->groupOpen = entry(m, "发送消息", view, &SessionView::slotOpenSession);
    m->addSeparator();
    m_e->groupRename = entry(m, "修改群聊名称", view, &SessionView::slotModifySubject);
    m_e->groupMute = checkable(m, view);
    m_e->groupPin = entry(m, "置顶会话", view, &SessionView::slotTopMost);
    m_e->groupRemove = entry(m, "删除会话", view, &SessionView::slotRemoveSession);
    m->addSeparator();
    m_e->groupExit = entry(m, "退出该群", view, &SessionView::slotExitRoom);
}

void SessionMenus::buildBulletin(SessionView* view)
{
    m_e->bulletin = std::make_unique<Menu>();
    Menu* m = m_e->bulletin.get();
    m_e->bulletinPin = entry(m, "置顶公告", view, &SessionView::slotTopMost);
    entry(m, "删除公告", view, &SessionView::slotRemoveSession);
    entry(m, "查看历史公告", view, &SessionView::slotOpenAnnounceList);
}

void SessionMenus::buildDevice(SessionView* view)
{
    m_e->device = std::make_unique<Menu>();
    Menu* m = m_e->device.get();
    entry(m, "打开发送窗口", view, &SessionView::slotOpenDeviceWnd);
    m->addSeparator();
    m_e->devicePin = entry(m, "置顶会话", view, &SessionView::slotTopMost);
    entry(m, "删除会话", view, &SessionView::slotRemoveSession);
}

void SessionMenus::buildService(SessionView* view)
{
    m_e->service = std::make_unique<Menu>();
    Menu* m = m_e->service.get();
    entry(m, "发送消息", view, &SessionView::slotOpenSession);
    m->addSeparator();
    m_e->servicePin = entry(m, "置顶会话", view, &SessionView::slotTopMost);
    entry(m, "删除会话", view, &SessionView::slotRemoveSession);
}

void SessionMenus::buildMass(SessionView* view)
{
    m_e->mass = std::make_unique<Menu>();
    Menu* m = m_e->mass.get();
    m_e->massPin = entry(m, "置顶会话", view, &SessionView::slotTopMost);
    m_e->massRemove = entry(m, "删除会话", view, &SessionView::slotRemoveSession);
}

Menu* SessionMenus::prepare(const SessionData& s, bool online, bool member)
{
    Entries& e = *m_e;
    switch (s.roomType) {
    case Orvan::ROOM_TYPE_CHAT:
        setCheckedQuietly(e.singleMute, s.muted);
        e.singleMute->setEnabled(online);
        e.singlePin->setText(pinText(s));
        e.singlePin->setEnabled(online);
        return e.single.get();
    case Orvan::ROOM_TYPE_GROUPCHAT:
        setCheckedQuietly(e.groupMute, s.muted);
        e.groupPin->setText(pinText(s));
        e.groupOpen->setEnabled(member);
        for (QAction* action : {e.groupRename, e.groupMute, e.groupPin, e.groupExit})
            action->setEnabled(member && online);
        e.groupRemove->setEnabled(member || online);
        return e.group.get();
    case Orvan::ROOM_TYPE_BULLETIN:
        e.bulletinPin->setText(s.topMost ? tr("取消置顶公告") : tr("置顶公告"));
        e.bulletinPin->setEnabled(online);
        return e.bulletin.get();
    case Orvan::ROOM_TYPE_MYDEVICE:
        e.devicePin->setText(pinText(s));
        e.devicePin->setEnabled(online);
        return e.device.get();
    case Orvan::ROOM_TYPE_CUSTOMER_SERVICE:
        e.servicePin->setText(pinText(s));
        e.servicePin->setEnabled(online);
        return e.service.get();
    case Orvan::ROOM_TYPE_MASSCHAT:
        e.massPin->setText(pinText(s));
        e.massRemove->setEnabled(online);
        return e.mass.get();
    default:
        return nullptr;
    }
}
