// The message actions of a chat view once the user has gone offline:
// forwarding and sending to the own devices switched off (the file's
// "转发" keeps its own rule), no recall, and the file list's rows ignoring
// clicks.
#include "client/chat/ChatBrowserActions.h"

#include "client/app/ShellWindows.h"
#include "client/app/User.h"
#include "client/framework/UsrDefMenu.h"

#include "client/chat/tests/ActionsTestKit.h"
#include "testing/FreshProcess.h"

#include <gtest/gtest.h>

namespace chat_browser_actions_offline_test {

namespace {

using ovtest::actionstest::ActionsTest;
using ovtest::actionstest::HostWnd;

// The value only serves to run the call during static initialisation, before gtest starts the
// fixture.
const bool kSessionOffered = ActionsTest::installSession(__FILE__);

class ChatBrowserActionsOfflineTest : public ActionsTest {};

TEST_F(ChatBrowserActionsOfflineTest, OfflineNothingLeavesTheView)
{
    // Going offline ends the session of the process.
    if (!ovtest::inFreshProcess())
        return;
    // Reached only where inFreshProcess returned true, so the other tests of the program never see
    // the user offline.
    HostWnd host(Orvan::ROOM_TYPE_CHAT);
    const QString path = fileOfSize("kept.txt", 10);
    TxBlockFileData* file = host.writeFile(storeFile(0, offlineRow("kept.txt", path, 10)));
    // Dated 1000 after the file message, so it is the newer of the two.
    const Orvan::RoomMsg own = storeText(seed.single, 0, file->time + 1000, 0, "刚发的");
    for (const std::string& id : {seed.received, seed.image, seed.card, seed.html, seed.reminder})
        host.write(account.message(id));
    host.write(own);
    // The baseline: without it, a recall that was never enabled would pass the offline check
    // below.
    ASSERT_TRUE(find(host.menuOn(own.id).get(), "撤回")->isEnabled()) << "unread: recallable while signed in";

    User::instance(false)->offline();
    ASSERT_FALSE(User::instance(false)->loggedIn);
    for (const std::string& id : {seed.received, seed.image, seed.card, seed.html}) {
        SCOPED_TRACE(id);
        const std::unique_ptr<Menu> menu = host.menuOn(id);
        EXPECT_FALSE(find(menu.get(), "转发")->isEnabled());
        EXPECT_FALSE(find(menu.get(), "发送到手机")->isEnabled());
    }
    // The recall is checked on the very message that allowed it before going offline, and on the
    // reminder.
    for (const std::string& id : {own.id, seed.reminder})
        EXPECT_FALSE(find(host.menuOn(id).get(), "撤回")->isEnabled()) << id;
    const std::unique_ptr<Menu> fileMenu = host.menuOn(file->msgId);
    EXPECT_TRUE(find(fileMenu.get(), "转发")->isEnabled()) << "a finished file on the server";
    EXPECT_FALSE(find(fileMenu.get(), "发送到手机")->isEnabled());

    std::vector<std::string> relayed;
    // Replaces the shell's relay hook by one that notes the ids in a local list. The hook is reset
    // at the end, before that list goes out of scope.
    shellWindows().relayMessage = [&](const std::string& msgId) { relayed.push_back(msgId); };
    host.paint();
    // The mouse is put on the file's third button before the menu is asked for.
    host.mouse().move(host.mouse().onButton(*file->buttons[2]));
    host.actions()->showActionMenu(true);
    UsrDefMenu* list = host.actions()->actionMenu();
    ASSERT_TRUE(list && list->isVisible());
    list->setCurrentRow(1);
    // Emits the click signal directly for the second row, so the test does not depend on where the
    // list is on screen.
    emit list->itemClicked(list->item(1));
    EXPECT_TRUE(relayed.empty()) << "the list's rows ignore clicks offline";
    shellWindows().relayMessage = nullptr;
}

} // namespace

} // namespace chat_browser_actions_offline_test
