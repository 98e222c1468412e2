/*
 * Prepares a signed-in single chat and fills it with file messages for tests. The account, room
 * and ids are static and shared by a suite, set by signIn; SetUp then points the receive folder
 * and the transfer manager at this test's own folder and loopback server, and TearDown withdraws
 * that server. offered and own first record a file row and then store a message whose text is the
 * row's id, which ties the two together.
 */
#include "testing/chat/FileChatFixture.h"

#include "client/app/QtOrvanClient.h"
#include "client/app/User.h"
#include "client/chat/ChatObjectClickHandler.h"
#include "client/framework/FileDialogAnswerer.h"
#include "client/framework/MsgBoxAnswerer.h"
#include "client/framework/Skin.h"
#include "core/filetransfer/FileMngr.h"
#include "core/messaging/IMBusinessMngr.h"
#include "testing/chat/EmoticonSubset.h"
#include "testing/gui/SignedInClient.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <memory>

namespace ovtest {

ChatAccount FileChatFixture::account;
std::string FileChatFixture::room;
uint32_t FileChatFixture::me = 0;
uint32_t FileChatFixture::peer = 0;
int FileChatFixture::serial = 0;

void FileChatFixture::signIn(SignedInClient& session, const std::string& number, uint32_t meId,
                             uint32_t peerId, const std::string& peerName)
{
    initEmoticonSubset();
    Skin::instance(true)->init();
    me = meId;
    peer = peerId;
    // A failure returns from signIn alone: the users and the room are not added, and the caller
    // still goes on.
    ASSERT_TRUE(account.signIn(session, number, me, "周明"));
    account.addUsers({{peer, peerName}});
    room = IMBusinessMngr::GetRoomIdForSingleChat(peer);
    account.addRoom(room, peerName, Orvan::ROOM_TYPE_CHAT, {peer});
}

void FileChatFixture::signOut(SignedInClient& session)
{
    // Holds the user object until the end of the scope, so it is deleted after the session has
    // signed out.
    std::unique_ptr<User> gone(User::instance(false));
    session.signOut();
}

void FileChatFixture::SetUp()
{
    // Both answerers are shared instances, so what an earlier test left in them must go.
    MsgBoxAnswerer::instance().clear();
    FileDialogAnswerer::instance().clear();
    ChatObjectClickHandler::resetSaveAsFolder();
    receive = QString::fromStdString(dir.file("Received"));
    User::instance(true)->config.fileStorePath = receive;
    files()->setFileServer("127.0.0.1", static_cast<uint16_t>(fileServer.port()));
}

void FileChatFixture::TearDown()
{
    files()->setFileServer("", 0);
}

FileMngr* FileChatFixture::files()
{
    return QtOrvanClient::instance()->FTMngr();
}

std::string FileChatFixture::offered(const std::string& name, const std::string& data)
{
    char transid[33] = {};
    // 32 hex digits and the terminator fill the 33 bytes exactly; serial 10 gives 31 zeros and an
    // A.
    std::snprintf(transid, sizeof transid, "%032X", ++serial);
    fileServer.addFile(transid, {name, "", data.size(), data});
    Orvan::FileInfo row;
    row.offline = 1;
    row.file_name = name;
    row.trans_id = transid;
    row.file_size = static_cast<int64_t>(data.size());
    row.server_expires = 4102444800000LL;
    account.recordFile(row);
    return storeNewest(peer, row.id);
}

std::string FileChatFixture::own(const std::string& path, int64_t size, int status)
{
    Orvan::FileInfo row;
    row.offline = 1;
    row.file_name = QFileInfo(QString::fromStdString(path)).fileName().toStdString();
    row.file_path = path;
    row.file_size = size;
    // Own rows share this id, and no file is added to the file server for it.
    row.trans_id = std::string(32, 'E');
    row.finished = status;
    account.recordFile(row);
    return storeNewest(0, row.id);
}

QString FileChatFixture::received(const QString& name) const
{
    return QDir(receive).filePath(name);
}

std::string FileChatFixture::storeNewest(uint32_t from, int fileRow)
{
    Orvan::RoomMsg msg;
    // The growing serial keeps times apart for messages stored in the same millisecond: serials 3
    // and 4 give now + 3 and now + 4.
    msg.time = QDateTime::currentMSecsSinceEpoch() + (++serial);
    msg.room_id = room;
    msg.from_uid = from;
    // A sender of 0 stands for the own side, and the receiver is then 0 as well.
    msg.to_uid = from == 0 ? 0 : me;
    msg.type = 5;
    msg.text = std::to_string(fileRow);
    return account.storeMessage(msg).id;
}

} // namespace ovtest
