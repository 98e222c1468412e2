// The message actions of a chat view with a signed-in account: the menu of
// each kind of message, the recall rule on the program's clock, copying,
// saving a picture, forwarding and sending to the own devices with their
// refusals, the file object's list, and the menus freed after they close.
#include "client/chat/ChatBrowserActions.h"

#include "client/app/QtOrvanClient.h"
#include "client/app/ShellWindows.h"
#include "client/app/User.h"
#include "client/chat/ChatBrowser.h"
#include "client/chat/ChatMsgItem.h"
#include "client/chat/TxBlockFileData.h"
#include "client/chat/TxBlockKinds.h"
#include "client/framework/FileDialogAnswerer.h"
#include "client/framework/Menu.h"
#include "client/framework/MsgBoxAnswerer.h"
#include "client/framework/Skin.h"
#include "client/framework/UsrDefMenu.h"
#include "core/db/msgdb/MsgRecords.h"
#include "core/messaging/IMBusinessMngr.h"
#include "testing/TempDir.h"
#include "testing/chat/ChatOpenerRecorder.h"
#include "testing/chat/EmoticonSubset.h"
#include "testing/gui/Screenshots.h"
#include "testing/gui/TestClock.h"

#include "client/chat/tests/ActionsTestKit.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QFile>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>

namespace chat_browser_actions_test {

namespace {

using ovtest::actionstest::ActionsTest;
using ovtest::actionstest::HostWnd;

// Runs as part of the global initializers, so the session is offered before the first test of this
// file starts.
const bool kSessionOffered = ActionsTest::installSession(__FILE__);

// The bytes in 1 GiB, 1024 * 1024 * 1024, kept in 64 bits. It is the largest file size that may
// still be forwarded.
const qint64 kGiB = 1073741824;

class ChatBrowserActionsTest : public ActionsTest {};

TEST_F(ChatBrowserActionsTest, EachKindOfMessageHasItsMenu)
{
    // The expected entries are written as the entries() helper renders a menu: "-" stands for a
    // separator and a leading "~" for an entry that is shown but disabled.
    struct Case {
        const char* name;
        std::string msgId;
        QStringList entries;
    };
    // The two own texts differ only in the "~" before the recall entry. The voice message, left
    // with a single entry, must show no stray separators around it.
    const std::vector<Case> cases = {
        {"own text, read", seed.ownRead, {"复制", "-", "转发", "发送到手机", "-", "~撤回", "删除"}},
        {"own text, unread", seed.ownUnread, {"复制", "-", "转发", "发送到手机", "-", "撤回", "删除"}},
        {"received text", seed.received, {"复制", "-", "转发", "发送到手机", "-", "删除"}},
        {"picture", seed.image, {"复制", "另存为...", "-", "转发", "发送到手机", "-", "删除"}},
        {"voice", seed.audio, {"删除"}},
        {"card", seed.card, {"转发", "发送到手机", "-", "删除"}},
        {"bulletin", seed.html, {"转发", "发送到手机", "-", "删除"}},
        {"reminder", seed.reminder, {"撤回", "删除"}},
    };
    // A day after the seed: only the unread own message stays recallable.
    ovtest::TestClock clock(account.message(seed.reminder).time + 86400000);
    HostWnd host(Orvan::ROOM_TYPE_CHAT);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One window serves all the cases; clearing it leaves a single message in the view, so a
        // menu cannot pick up anything from the case before.
        host.clear();
        host.write(account.message(c.msgId));
        // The menu returned by menuOn is a temporary that lives to the end of this statement, long
        // enough for entries() to read it through the raw pointer.
        EXPECT_EQ(c.entries, entries(host.menuOn(c.msgId).get()));
    }
}

TEST_F(ChatBrowserActionsTest, OutsideEveryMessageTheViewMenuCopiesAndSelects)
{
    // Three states are checked in turn: an empty view, a view with text but no selection, and one
    // with everything selected. The point (3, 3) in the corner stays outside the message in all of
    // them.
    HostWnd host(Orvan::ROOM_TYPE_CHAT);
    host.paint();
    EXPECT_EQ((QStringList{"~复制", "~全部选择"}), entries(host.actions()->contextMenu(QPoint(3, 3)).get()))
        << "an empty view has nothing to copy or select";
    host.write(account.message(seed.received));
    host.paint();
    EXPECT_EQ((QStringList{"~复制", "全部选择"}), entries(host.actions()->contextMenu(QPoint(3, 3)).get()));
    // Copy depends on a selection, not on there being text, so this is what enables it.
    host.view->selectAll();
    EXPECT_EQ((QStringList{"复制", "全部选择"}), entries(host.actions()->contextMenu(QPoint(3, 3)).get()));
}

// One message and whether its recall entry must be enabled. The entry has to be present in every
// case; only its state varies.
struct RecallCase {
    const char* name;
    bool group;
    int64_t ageMs; // negative: stamped ahead of the server clock
    // Stored as the message's read state. In a single chat 0 is unread and 1 is read, and that
    // decides whether the two-minute limit applies.
    int read;
    bool recallable;
};

class RecallRuleTest : public ActionsTest, public ::testing::WithParamInterface<RecallCase> {};

TEST_P(RecallRuleTest, RecallFollowsTheServerClock)
{
    const RecallCase& c = GetParam();
    // The program's clock is set to this instant and the message is stamped relative to it, so an
    // age is exact to the millisecond, however long the test takes.
    const int64_t now = QDateTime(QDate(2026, 3, 10), QTime(12, 0)).toMSecsSinceEpoch();
    ovtest::TestClock clock(now);
    const Orvan::RoomMsg msg = storeText(c.group ? seed.group : seed.single, 0, now - c.ageMs, c.read);
    HostWnd host(c.group ? Orvan::ROOM_TYPE_GROUPCHAT : Orvan::ROOM_TYPE_CHAT);
    host.write(msg);
    // The menu is kept in a variable because the action found in it is read in later statements
    // and must not outlive it.
    const auto menu = host.menuOn(msg.id);
    QAction* recall = find(menu.get(), "撤回");
    ASSERT_TRUE(recall);
    EXPECT_EQ(c.recallable, recall->isEnabled());
}

// The limit includes its end: 120000 ms passes and 120001 does not. A single chat lifts it while
// the message is unread, so 180000 ms passes with read 0 but fails with read 1. A negative age of
// an hour counts as recent. The names become parts of test names and so must be unique and free of
// spaces.
INSTANTIATE_TEST_SUITE_P(Ages, RecallRuleTest,
                         ::testing::Values(RecallCase{"groupAtTwoMinutes", true, 120000, 0, true},
                                           RecallCase{"groupOneMsLater", true, 120001, 0, false},
                                           RecallCase{"groupUnreadStillTwoMinutes", true, 120001, 100, false},
                                           RecallCase{"singleUnreadAfterThreeMinutes", false, 180000, 0,
                                                      true},
                                           RecallCase{"singleReadAfterThreeMinutes", false, 180000, 1, false},
                                           RecallCase{"singleReadWithinTwoMinutes", false, 60000, 1, true},
                                           RecallCase{"aheadOfTheServerClock", true, -3600000, 0, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ChatBrowserActionsTest, RecallIsOfferedOnlyForOwnMessagesOfChatsExceptOnReminders)
{
    // The own message has the entry only in room types 1 and 2, while the reminder has it in all
    // six. Both stand in the same view, so the room cannot explain the difference.
    for (int roomType : {1, 2, 3, 4, 5, 6}) {
        SCOPED_TRACE(roomType);
        HostWnd host(roomType);
        host.write(account.message(seed.ownUnread));
        host.write(account.message(seed.reminder));
        const bool chat = roomType == 1 || roomType == 2;
        EXPECT_EQ(chat, find(host.menuOn(seed.ownUnread).get(), "撤回") != nullptr);
        // Only the entry's presence is checked; its age limit belongs to RecallRuleTest.
        EXPECT_TRUE(find(host.menuOn(seed.reminder).get(), "撤回"));
    }
    QWidget plain;
    HostWnd inPlainWindow(Orvan::ROOM_TYPE_CHAT);
    // Moving the view under a bare QWidget takes it out of its conversation window while the
    // message and room type stay the same, so the missing entry can only come from the window.
    inPlainWindow.view->setParent(&plain);
    inPlainWindow.write(account.message(seed.ownUnread));
    EXPECT_FALSE(find(inPlainWindow.menuOn(seed.ownUnread).get(), "撤回")) << "not a conversation window";

    HostWnd noDelete(Orvan::ROOM_TYPE_CHAT);
    // Must be set before menuOn, because the menu is put together at that call.
    noDelete.actions()->deleteAllowed = false;
    noDelete.write(account.message(seed.ownUnread));
    EXPECT_FALSE(find(noDelete.menuOn(seed.ownUnread).get(), "删除"));
}

TEST_F(ChatBrowserActionsTest, CopyPutsTextPictureAndFileOnTheClipboard)
{
    HostWnd host(Orvan::ROOM_TYPE_CHAT);
    const Orvan::RoomMsg text = storeText(seed.single, 5, 1773140000000, 1, "早上好");
    host.write(text);
    // The action runs to its end inside trigger(), before the temporary menu is destroyed at the
    // end of the statement.
    find(host.menuOn(text.id).get(), "复制")->trigger();
    EXPECT_EQ(QStringLiteral("早上好"), QApplication::clipboard()->text());
    EXPECT_FALSE(host.view->textCursor().hasSelection()) << "the selection made for copying goes";

    const Orvan::RoomMsg picture = account.message(seed.image);
    host.write(picture);
    find(host.menuOn(picture.id).get(), "复制")->trigger();
    const QImage copied = QApplication::clipboard()->image();
    EXPECT_EQ(QImage(QString::fromStdString(picture.text)).size(), copied.size());
    // Two null images have equal sizes, so the size comparison alone would also pass if neither
    // picture had been loaded.
    EXPECT_FALSE(copied.isNull());

    const QString present = fileOfSize("present.txt", 12);
    // The pointer belongs to the document, which owns the data of its paragraphs; it stays usable
    // only while this paragraph remains in the view.
    TxBlockFileData* file = host.writeFile(storeFile(0, offlineRow("present.txt", present, 12)));
    find(host.menuOn(file->msgId).get(), "复制")->trigger();
    ASSERT_TRUE(QApplication::clipboard()->mimeData()->hasUrls());
    // A file is copied as its local URL, not as its contents. value(0) gives an empty URL for an
    // empty list, where an index would be out of range.
    EXPECT_EQ(QUrl::fromLocalFile(present), QApplication::clipboard()->mimeData()->urls().value(0));

    // The message keeps its path while the file disappears, so the second copy runs into the
    // missing-file notice. The answer is queued first because the box opens during the trigger.
    QFile::remove(present);
    MsgBoxAnswerer::instance().setNextAnswer(1);
    find(host.menuOn(file->msgId).get(), "复制")->trigger();
    EXPECT_EQ(QStringLiteral("此文件不存在，可能被删除或者被移动到其它位置。"), lastBox());
}

TEST_F(ChatBrowserActionsTest, SaveAsProposesAStampedNameAndWritesThePicture)
{
    // The parts of this time all differ, and the month, day, minute and second are single digits,
    // so the proposed name shows both their order and their zero padding.
    ovtest::TestClock clock(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)).toMSecsSinceEpoch());
    HostWnd host(Orvan::ROOM_TYPE_CHAT);
    host.write(account.message(seed.image));
    const QString target = QString::fromStdString(dir.file("saved.png"));
    // Queued before the trigger, since the dialog asks while the action runs. The list holds the
    // chosen paths; an empty list, used further down, stands for a cancelled dialog.
    FileDialogAnswerer::instance().setNextAnswer({target});
    find(host.menuOn(seed.image).get(), "另存为...")->trigger();
    // Guards the last() below, which must not be called on an empty list.
    ASSERT_FALSE(FileDialogAnswerer::instance().asked().isEmpty());
    const auto& asked = FileDialogAnswerer::instance().asked().last();
    EXPECT_EQ(QStringLiteral("图片_2024030507"
                             "09.png"),
              asked.text)
        << "year, month, day, minute, second";
    EXPECT_EQ(QStringLiteral("*.png;; *.jpg;;*.jpeg;;*.bmp"), asked.detail);
    const QImage saved(target);
    EXPECT_EQ(QImage(QString::fromStdString(account.message(seed.image).text)).size(), saved.size());

    FileDialogAnswerer::instance().setNextAnswer({});
    // The file from the first round has to go, or its mere existence would look like a write by
    // the cancelled dialog.
    QFile::remove(target);
    find(host.menuOn(seed.image).get(), "另存为...")->trigger();
    EXPECT_FALSE(QFile::exists(target)) << "a cancelled dialog writes nothing";
}

// One file message to forward and the notice it must raise. The test tells refusal from success by
// the first character of the refusal text.
struct RelayCase {
    const char* name;
    bool folder;
    qint64 size;
    const char* refusal; // empty: forwarded
};

class RelayFileTest : public ActionsTest, public ::testing::WithParamInterface<RelayCase> {};

TEST_P(RelayFileTest, FoldersAndFilesAboveOneGiBAreNotForwarded)
{
    const RelayCase& c = GetParam();
    std::vector<std::string> relayed;
    // Replaces the hook that would open the picker with one that records ids. It captures a local
    // vector by reference, so it is reset at the end, before the vector is destroyed.
    shellWindows().relayMessage = [&](const std::string& msgId) { relayed.push_back(msgId); };
    HostWnd host(Orvan::ROOM_TYPE_CHAT);
    // A folder is stored with a trailing backslash in its name and as a direct transfer row; the
    // assertion on isFolder confirms that the view took it as one.
    const std::string name = c.folder ? "reports\\" : "big.bin";
    const QString path = fileOfSize("big.bin", c.size);
    Orvan::FileInfo row = c.folder ? directRow(name, path, c.size) : offlineRow(name, path, c.size);
    TxBlockFileData* file = host.writeFile(storeFile(0, row));
    ASSERT_EQ(c.folder, file->isFolder);
    MsgBoxAnswerer::instance().setNextAnswer(1);
    // Points the actions at the file and calls the slot by name, past the menu, so the refusal is
    // shown to come from the slot itself. Within one thread the call completes before the next
    // line.
    host.actions()->trackBlockAt(host.paintAndAim(file->msgId));
    QMetaObject::invokeMethod(host.actions(), "slotRelay");
    if (*c.refusal) {
        EXPECT_TRUE(relayed.empty());
        EXPECT_EQ(QString::fromUtf8(c.refusal), lastBox());
    } else {
        EXPECT_EQ((std::vector<std::string>{file->msgId}), relayed);
        // The answer queued above is still waiting, which proves that no box was opened to use it
        // up.
        EXPECT_EQ(1, MsgBoxAnswerer::instance().pendingAnswers()) << "no box";
    }
    shellWindows().relayMessage = nullptr;
}

// The bound is strict: 1073741824 bytes are forwarded and 1073741825 are refused. The folder has
// only 10 bytes, so its size cannot be the reason for its refusal.
INSTANTIATE_TEST_SUITE_P(Files, RelayFileTest,
                         ::testing::Values(RelayCase{"folder", true, 10, "文件夹不支持转发。"},
                                           RelayCase{"oneByteAboveOneGiB", false, kGiB + 1,
                                                     "超过1G的文件不支持转发。"},
                                           RelayCase{"exactlyOneGiB", false, kGiB, ""}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ChatBrowserActionsTest, ForwardingTextGoesToThePicker)
{
    std::vector<std::string> relayed;
    shellWindows().relayMessage = [&](const std::string& msgId) { relayed.push_back(msgId); };
    HostWnd host(Orvan::ROOM_TYPE_CHAT);
    host.write(account.message(seed.received));
    find(host.menuOn(seed.received).get(), "转发")->trigger();
    EXPECT_EQ((std::vector<std::string>{seed.received}), relayed);
    shellWindows().relayMessage = nullptr;
}

TEST_F(ChatBrowserActionsTest, SendingToTheOwnDevicesGoesThroughTheDeviceWindow)
{
    // The recorder hands out the devices window as already open, so both the opening and what is
    // then written into that window can be checked.
    ovtest::ChatOpenerRecorder openers;
    HostWnd devices(Orvan::ROOM_TYPE_MYDEVICE);
    openers.openWindows[seed.devices] = &devices;
    QStringList sessions;
    // Records each session update as "room kind text id", with "-" in place of "id" when no
    // message id came along. An empty text leaves two spaces, as in "%1 3  id".
    shellWindows().updateSession = [&](const std::string& roomId, int kind, const QString& text, uint64_t,
                                       const std::string& msgId) {
        sessions << QString("%1 %2 %3 %4")
                        .arg(QString::fromStdString(roomId))
                        .arg(kind)
                        .arg(text, msgId.empty() ? "-" : "id");
    };
    HostWnd host(Orvan::ROOM_TYPE_CHAT);

    host.write(account.message(seed.audio));
    // The menu of a voice message has no such entry, so the slot is called directly to check that
    // it does nothing by itself.
    host.actions()->trackBlockAt(host.paintAndAim(seed.audio));
    QMetaObject::invokeMethod(host.actions(), "slotSend2Device");
    EXPECT_TRUE(openers.opened.isEmpty()) << "a voice message opens nothing";

    const Orvan::RoomMsg text = storeText(seed.single, 5, 1773140000000, 1, "带到手机上");
    host.write(text);
    find(host.menuOn(text.id).get(), "发送到手机")->trigger();
    EXPECT_EQ((QStringList{"devices"}), openers.opened);
    // Text goes out through the devices window's own send, unlike the card, bulletin and file
    // below, which are looked up in the store as well.
    EXPECT_EQ((QStringList{"send 1 带到手机上"}), devices.calls);

    devices.calls.clear();
    Orvan::UserCard card;
    card.uid = seed.members.at(0);
    card.name = "王强";
    const Orvan::RoomMsg cardMsg = account.addUserCard(seed.single, seed.peer, card);
    host.write(cardMsg);
    find(host.menuOn(cardMsg.id).get(), "发送到手机")->trigger();
    EXPECT_EQ((QStringList{QString("card %1 王强").arg(card.uid)}), devices.calls);
    // The session list was not cleared after the text, so finding the card first also shows that
    // sending the text recorded no update through this hook.
    EXPECT_EQ(QString("%1 3  id").arg(QString::fromStdString(seed.devices)), sessions.value(0));
    // Reads the devices room from the store anew at each call, so it sees what the step just
    // before it has sent: 3 for a card, 8 for a bulletin, 5 for a file.
    const auto sentKind = [&](int kind) {
        const std::vector<Orvan::RoomMsg> inDevices = account.roomMessages(seed.devices);
        return std::any_of(inDevices.begin(), inDevices.end(),
                           [&](const Orvan::RoomMsg& m) { return m.type == kind; });
    };
    EXPECT_TRUE(sentKind(3)) << "the card was sent to the devices room";

    devices.calls.clear();
    sessions.clear();
    host.write(account.message(seed.html));
    find(host.menuOn(seed.html).get(), "发送到手机")->trigger();
    EXPECT_EQ((QStringList{"bulletin <p>通知</p>"}), devices.calls);
    ASSERT_EQ(1, sessions.size());
    EXPECT_TRUE(sessions[0].startsWith(QString("%1 8 [公告]").arg(QString::fromStdString(seed.devices))))
        << sessions[0].toStdString();
    EXPECT_TRUE(sentKind(8));

    devices.calls.clear();
    sessions.clear();
    const QString path = fileOfSize("kept.txt", 64);
    TxBlockFileData* file = host.writeFile(storeFile(0, offlineRow("kept.txt", path, 64)));
    find(host.menuOn(file->msgId).get(), "发送到手机")->trigger();
    EXPECT_EQ((QStringList{QString("file %1 1").arg(path)}), devices.calls) << "written into the open window";
    EXPECT_EQ((QStringList{QString("%1 5  id").arg(QString::fromStdString(seed.devices))}), sessions);
    EXPECT_TRUE(sentKind(5));

    shellWindows().updateSession = nullptr;
}

TEST_F(ChatBrowserActionsTest, AFileWhoseLocalCopyIsGoneIsNotSentToTheDevices)
{
    ovtest::ChatOpenerRecorder openers;
    HostWnd host(Orvan::ROOM_TYPE_CHAT);
    const QString path = fileOfSize("gone.txt", 100);
    TxBlockFileData* file = host.writeFile(storeFile(0, offlineRow("gone.txt", path, 100)));
    // Deleted only after the message is in the view, so the check has to happen at sending time
    // and not when the message is written.
    QFile::remove(path);
    MsgBoxAnswerer::instance().setNextAnswer(1);
    find(host.menuOn(file->msgId).get(), "发送到手机")->trigger();
    EXPECT_EQ(QStringLiteral("此文件不存在，可能被删除或者被移动到其它位置。"), lastBox());
    // The refusal comes before the devices window is opened, so no empty window is left in front
    // of the user.
    EXPECT_TRUE(openers.opened.isEmpty());
}

TEST_F(ChatBrowserActionsTest, TheFileListShowsUnderMoreAndHidesWhenTheWindowGoesInactive)
{
    std::vector<std::string> relayed;
    shellWindows().relayMessage = [&](const std::string& msgId) { relayed.push_back(msgId); };
    HostWnd host(Orvan::ROOM_TYPE_CHAT);
    host.show();
    const QString path = fileOfSize("listed.txt", 10);
    TxBlockFileData* file = host.writeFile(storeFile(0, offlineRow("listed.txt", path, 10)));
    host.paint();
    ASSERT_EQ(TxBlockFileData::MoreId, file->buttons[2]->id);
    // The pointer has to rest on the button first, because the list acts on the file the view is
    // tracking. The paint above comes before aiming at the button, and the assertion below
    // confirms the tracking.
    host.mouse().move(host.mouse().onButton(*file->buttons[2]));
    ASSERT_EQ(TxBlockFileData::MoreId, host.view->trackedButtonId());
    host.actions()->showActionMenu(true);
    UsrDefMenu* list = host.actions()->actionMenu();
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(3, list->count());
    for (int row : {1, 2})
        EXPECT_TRUE(list->item(row)->data(UsrDefMenu::EnabledRole).toBool()) << "signed in";
    // Emits the list's own signal in place of a click on row 1, the forward entry.
    emit list->actionClicked(1);
    EXPECT_EQ((std::vector<std::string>{file->msgId}), relayed) << "the list acts on the view's tracked file";

    // Handed straight to the actions object, so the test does not depend on a window manager
    // really taking the focus away.
    QEvent deactivate(QEvent::WindowDeactivate);
    host.actions()->event(&deactivate);
    EXPECT_FALSE(list->isVisible());
    shellWindows().relayMessage = nullptr;
}

TEST_F(ChatBrowserActionsTest, ARightClickMenuIsFreedAfterItCloses)
{
    HostWnd host(Orvan::ROOM_TYPE_CHAT);
    host.show();
    host.write(account.message(seed.received));
    const QPoint at = host.paintAndAim(seed.received);
    int seen = 0;
    QTimer closer;
    // Nothing else runs the event loop here, so the timer can fire only while contextMenu is
    // waiting on the open menu, and it is the timer that closes it.
    QObject::connect(&closer, &QTimer::timeout, [&] {
        for (Menu* menu : host.view->findChildren<Menu*>()) {
            // A closed menu may still exist as a child until it is deleted; passing over hidden
            // ones keeps it from being counted a second time.
            if (!menu->isVisible())
                continue;
            ++seen;
            ovtest::saveScreenshot(menu->grab().toImage(), QStringLiteral("ChatBrowserActions-menu"));
            menu->close();
        }
    });
    closer.start(10);
    // Two rounds, so that a menu kept after the first would show up in the final check for
    // leftover children.
    for (int i = 0; i < 2; ++i)
        host.mouse().contextMenu(at);
    closer.stop();
    EXPECT_EQ(2, seen);
    EXPECT_TRUE(host.view->findChildren<Menu*>().isEmpty());
}

} // namespace

} // namespace chat_browser_actions_test
