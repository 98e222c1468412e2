// The main window's tool bar: the buttons each tab shows and the windows
// they open, some only while logged in.
#include "client/app/MainWnd.h"

#include "client/app/MainWndOpeners.h"
#include "client/app/QtOrvanClient.h"
#include "client/app/ShellWindows.h"
#include "client/app/User.h"
#include "client/dialogs/AddFriendWnd.h"
#include "client/dialogs/CreateOrgWindow.h"
#include "client/dialogs/ManageOrgWindow.h"
#include "client/dialogs/SettingWnd.h"
#include "client/framework/MyEventFliter.h"
#include "client/litework/lists/LwTab.h"
#include "core/client/LwBusiness.h"

#include <QPushButton>

#include <cstring>

namespace {

struct ToolButtonRow {
    const char* name;
    bool shown[4]; // sessions, work, organisation, friends
};

// A row takes effect through a child of toolwgt with the same object name; a row without such a
// button is skipped.
const ToolButtonRow kToolButtons[] = {
    {"btnTools", {true, true, true, true}},      {"btnMsgMgr", {true, false, false, false}},
    {"btnNewRoom", {true, false, false, true}},  {"btnNewOrg", {false, false, true, false}},
    {"btnOrgMgr", {false, false, true, false}},  {"btnAddFriend", {false, false, false, true}},
    {"btnCreateLw", {false, true, false, false}},
};

} // namespace

void MainWnd::initToolBar()
{
    new MyEventFliter(formChild<QWidget>("toolwgt"));
    updateToolButtons(SessionTab);
}

void MainWnd::updateToolButtons(int tab)
{
    // tab indexes the four flags of shown below, so the tab constants must lie within 0 to 3, in
    // the order of its columns. A value outside the range leaves the buttons as they are.
    if (tab < SessionTab || tab > FriendTab)
        return;
    LwBusiness* lw = QtOrvanClient::instance()->LwMgr();
    if (tab == WorkTab && lw)
        lw->ApplyLogTemplates();
    // With the daily logs chosen last, the work tab offers their templates.
    const bool templates = tab == WorkTab && m_lwTab->lastKind == 2;
    // Looked up in their own row: a template may carry a tool button's name.
    auto* tools = formChild<QWidget>("toolwgt");
    for (const ToolButtonRow& row : kToolButtons) {
        // On the friends tab btnNewRoom shows, its fourth flag being true, and btnNewOrg hides.
        // With templates offered the flags are ignored and btnTools alone stays, so even
        // btnCreateLw hides.
        if (auto* button = tools ? tools->findChild<QPushButton*>(QLatin1String(row.name)) : nullptr)
            button->setVisible(templates ? std::strcmp(row.name, "btnTools") == 0 : row.shown[tab]);
    }
    // Passing false matters too: it hides the template buttons again once another tab or kind is
    // chosen.
    setLogTplButtonsVisible(templates);
}

// A null user counts as offline. The message is shown here, so callers need only skip their action
// on false.
bool MainWnd::checkOnline()
{
    const User* user = User::instance(false);
    if (user && user->loggedIn)
        return true;
    msgBox(tr("提示"), tr("您的Orvan处于离线状态，请登录再使用"));
    return false;
}

void MainWnd::on_btnTools_clicked()
{
    SettingWnd::instance(true)->show();
}

void MainWnd::on_btnMsgMgr_clicked()
{
    m_openers->showRoomHistory(Orvan::ROOM_TYPE_CHAT, std::string());
}

void MainWnd::on_btnNewRoom_clicked()
{
    // The login check comes first, so an offline click gets the message even with no picker set;
    // online, an unset picker makes the click do nothing.
    if (checkOnline() && shellWindows().showNewRoomPicker)
        shellWindows().showNewRoomPicker();
}

void MainWnd::on_btnNewOrg_clicked()
{
    if (checkOnline())
        CreateOrgWindow::instance(true)->show();
}

void MainWnd::on_btnOrgMgr_clicked()
{
    if (checkOnline())
        ManageOrgWindow::instance(true)->show();
}

void MainWnd::on_btnAddFriend_clicked()
{
    if (checkOnline())
        AddFriendWnd::instance(true)->show();
}
