/*
 * Hands core events to the Qt client's NotifyEvent() and checks which Qt signal comes out, with
 * which arguments, and that the event is freed once. The cases are table rows: a row builds an
 * event, names the expected signal and checks its arguments, and one parameterised test body runs
 * them. A spy on the client's own signals shows unexpected emissions as well as missing ones. The
 * events count their frees in one global counter, so a test resets it before it posts. A null
 * event and the latest-message event, which emits two signals in a fixed order, have tests of
 * their own.
 */
#include "client/app/QtOrvanClient.h"

#include "core/client/FriendChangedEvent.h"
#include "core/client/FriendInviteDelEvent.h"
#include "core/client/FriendInviteEvent.h"
#include "core/client/FriendSignatureChangedEvent.h"
#include "core/client/OfflineEvent.h"
#include "core/client/OrgChangedEvent.h"
#include "core/client/OrgInviteEvent.h"
#include "core/client/UserInfoUpdateEvent.h"
#include "core/client/UserNameChangedEvent.h"
#include "core/client/UserPhotoUpdateEvent.h"
#include "core/client/UserStatusEvent.h"
#include "core/filetransfer/FileEvent.h"
#include "core/litework/LiteWorkFirstImgDownOkEvent.h"
#include "core/litework/LiteWorkReplyUpImgEvent.h"
#include "core/litework/LiteWorkSendEvent.h"
#include "core/litework/LwPostResultEvent.h"
#include "core/litework/LwPullLogTplResultEvent.h"
#include "core/litework/LwReadSyncEvent.h"
#include "core/litework/LwReplyReadResultEvent.h"
#include "core/litework/LwWorReadResultEvent.h"
#include "core/litework/PullLiteWorkCloseEvent.h"
#include "core/litework/PullLiteWorkEvent.h"
#include "core/litework/PullReplyEvent.h"
#include "core/litework/ReplyImgLoadOkEvent.h"
#include "core/messaging/ImagesUploadReportEvent.h"
#include "core/messaging/MsgCallbackEvent.h"
#include "core/messaging/MsgOfflineCountEvent.h"
#include "core/messaging/MsgRecvedLatestEvent.h"
#include "core/messaging/MsgRemovedEvent.h"
#include "core/messaging/MsgSendResultEvent.h"
#include "core/messaging/MsgSentReadEvent.h"
#include "core/messaging/MsgUnreadCountEvent.h"
#include "core/messaging/P2PFtRecvEvent.h"
#include "core/messaging/P2PFtSendEvent.h"
#include "core/messaging/RecvRemindMsgEvent.h"
#include "core/messaging/RoomActiveEvent.h"
#include "core/messaging/RoomAlertEvent.h"
#include "core/messaging/RoomCreateEvent.h"
#include "core/messaging/RoomMemberChangedEvent.h"
#include "core/messaging/RoomNameChangedEvent.h"
#include "core/messaging/TopicChangedEvent.h"

#include <QMetaMethod>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>

namespace qt_orvan_client_events_test {

namespace {

// Events whose frees are counted: the bridge must free each exactly once.
std::atomic<int> g_frees{0};

// Wraps any event class whose Delete() is virtual, so the bridge sees a normal E while the test
// sees the free. The inherited constructors let events that need a type or a change type be built
// the same way as those without arguments.
template <typename E> struct Counted : E {
    using E::E;
    void Delete() override
    {
        // Counted before the base call, because the object may no longer exist once E::Delete()
        // returns.
        ++g_frees;
        E::Delete();
    }
};

// Returns a raw pointer that nothing here deletes: NotifyEvent() takes the event over and has to
// call Delete() on it.
template <typename E, typename... A> Counted<E>* counted(A... args)
{
    return new Counted<E>(args...);
}

// An event of the bare base class, carrying only a type number and an error. It serves signals
// that need no more than that, and also cases where the type number alone, without the matching
// event class, must not lead to a signal.
OrvanEvent* plain(int type, Orvan::ERROR_CODE error = Orvan::OK)
{
    OrvanEvent* event = counted<OrvanEvent>(type);
    event->SetError(error);
    return event;
}

// qvariant_cast does not fail on a type it cannot convert; it returns a default-constructed T. An
// expected value that differs from the default therefore also proves that the signal carries this
// type.
template <typename T> T arg(const QVariantList& args, int i)
{
    return qvariant_cast<T>(args.at(i));
}

std::string text(const QVariantList& args, int i)
{
    return arg<std::string>(args, i);
}

// Every signal of the bridge, with the arguments of each emission.
class BridgeSpy {
public:
    // Starts at methodOffset(), which leaves out the signals inherited from QObject, and finds the
    // rest through the meta object, so a newly added signal is watched without a change here. The
    // map is keyed by bare name: overloads of one signal would share a key and the last one would
    // replace the others.
    explicit BridgeSpy(QtOrvanClient* client)
    {
        const QMetaObject& meta = QtOrvanClient::staticMetaObject;
        for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
            const QMetaMethod method = meta.method(i);
            if (method.methodType() == QMetaMethod::Signal)
                m_spies[method.name().toStdString()] = std::make_unique<QSignalSpy>(client, method);
        }
    }
    // Leaves out signals that were not emitted, so an empty map means silence and a size of 1
    // means that exactly one signal fired, however often. The argument lists are copies and stay
    // valid after the spy is gone.
    std::map<std::string, QList<QVariantList>> fired() const
    {
        std::map<std::string, QList<QVariantList>> result;
        for (const auto& spy : m_spies) {
            if (!spy.second->isEmpty())
                result[spy.first] = *spy.second;
        }
        return result;
    }

private:
    // Held by pointer because a QSignalSpy is a QObject and cannot be copied or moved. Destroying
    // the spies ends their connections, so a later test on the same client starts with empty
    // records.
    std::map<std::string, std::unique_ptr<QSignalSpy>> m_spies;
};

using Check = std::function<void(const QVariantList&)>;

// One row of a table. The event is made by a function and not stored, since it must be created
// inside the running test and is used up by it.
struct BridgeCase {
    const char* name;
    std::function<OrvanEvent*()> make;
    const char* signal; // null: nothing is emitted
    // May be null; then only the signal's name, its single emission and the free are tested.
    Check check;
};

class QtOrvanClientBridgeTest : public ::testing::TestWithParam<BridgeCase> {};

// The spy must exist before the event is posted, and its records are read straight after
// NotifyEvent() without running an event loop, so the bridge has to emit within the call. The
// argument checks run when the event has already been freed, so the signal must carry copies and
// no pointers into the event.
TEST_P(QtOrvanClientBridgeTest, emitsItsSignalWithCopiesAndFreesTheEventOnce)
{
    const BridgeCase& c = GetParam();
    QtOrvanClient* client = QtOrvanClient::instance();
    BridgeSpy spy(client);
    // The counter is shared by the tests of this process and still holds the frees of the previous
    // one.
    g_frees = 0;
    client->NotifyEvent(c.make());
    EXPECT_EQ(1, g_frees.load());
    const auto fired = spy.fired();
    // A silent row ends here, after the free was checked: an event that emits nothing must be
    // freed all the same.
    if (!c.signal) {
        EXPECT_TRUE(fired.empty()) << fired.begin()->first;
        return;
    }
    ASSERT_EQ(1u, fired.size()) << fired.begin()->first;
    ASSERT_EQ(c.signal, fired.begin()->first);
    // One entry per emission, so a signal sent twice for one event fails here.
    ASSERT_EQ(1, fired.begin()->second.size());
    if (c.check)
        c.check(fired.begin()->second.first());
}

Orvan::RoomMsg sampleMessage()
{
    Orvan::RoomMsg msg;
    msg.id = "M1";
    msg.room_id = "10001@orvan";
    msg.text = "你好";
    msg.from_uid = 10001;
    return msg;
}

// Message M1 with one flag set (7) and one clear (8), so a map that lost entries or flattened the
// flags would not compare equal.
Orvan::MsgReadStateMap sampleReadState()
{
    return {{"M1", {{7u, true}, {8u, false}}}};
}

// Gives a braced list the type std::vector<int64_t>, for which the comparison macros could not
// deduce a type themselves.
std::vector<int64_t> ids(std::initializer_list<int64_t> list)
{
    return std::vector<int64_t>(list);
}

// The bare events carry their error to the signal as a number, and the checks pin those numbers:
// CMS_VALIDCODE_WRONG must arrive as 10, CMS_PASSWORD_WRONG as 11 and IM_SERVER_TIMEOUT as 24.
// Type 6 in the bare base class must stay silent, because there is no user info in it to pass on.
const BridgeCase kAccountCases[] = {
    {"signUp", [] { return plain(0, Orvan::CMS_VALIDCODE_WRONG); }, "signUp",
     [](const QVariantList& a) { EXPECT_EQ(10, a[0].toInt()); }},
    {"login", [] { return plain(1, Orvan::CMS_PASSWORD_WRONG); }, "login",
     [](const QVariantList& a) { EXPECT_EQ(11, a[0].toInt()); }},
    {"offline",
     [] {
         auto* e = counted<OfflineEvent>();
         e->reason = Orvan::OFFLINE_PASSWORD_CHANGED;
         return e;
     },
     "offline",
     [](const QVariantList& a) { EXPECT_EQ(Orvan::OFFLINE_PASSWORD_CHANGED, arg<Orvan::OFFLINE>(a, 0)); }},
    {"online", [] { return plain(3); }, "online", nullptr},
    {"setSignature", [] { return plain(4, Orvan::IM_SERVER_TIMEOUT); }, "setSignature",
     [](const QVariantList& a) { EXPECT_EQ(24, a[0].toInt()); }},
    {"setMyPhoto", [] { return plain(5); }, "setMyPhoto",
     [](const QVariantList& a) { EXPECT_EQ(0, a[0].toInt()); }},
    {"userInfoUpdate",
     [] {
         auto* e = counted<UserInfoUpdateEvent>();
         e->info.uid = 7;
         e->info.name = "张三";
         // An error does not hold back the data: the info goes out together with the code, here 3.
         e->SetError(Orvan::REQUEST_ERR);
         return e;
     },
     "userInfoUpdate",
     [](const QVariantList& a) {
         EXPECT_EQ(7u, arg<Orvan::UserInfo>(a, 0).uid);
         EXPECT_EQ("张三", arg<Orvan::UserInfo>(a, 0).name);
         EXPECT_EQ(3, a[1].toInt());
     }},
    {"userInfoUpdateOfAnotherClass", [] { return plain(6); }, nullptr, nullptr},
    {"userPhotoUpdate",
     [] {
         auto* e = counted<UserPhotoUpdateEvent>();
         e->uid = 7;
         return e;
     },
     "userPhotoUpdate", [](const QVariantList& a) { EXPECT_EQ(7u, a[0].toUInt()); }},
    {"userNameChanged",
     [] {
         auto* e = counted<UserNameChangedEvent>();
         e->uid = 7;
         e->name = "李四";
         return e;
     },
     "userNameChanged",
     [](const QVariantList& a) {
         EXPECT_EQ(7u, a[0].toUInt());
         EXPECT_EQ("李四", text(a, 1));
     }},
    {"userStatus",
     [] {
         auto* e = counted<UserStatusEvent>();
         e->uid = 7;
         // Only this flag is set, and the check wants the signal's next flag false, so swapped
         // arguments would be noticed.
         e->pc = true;
         return e;
     },
     "userStatus",
     [](const QVariantList& a) {
         EXPECT_EQ(7u, a[0].toUInt());
         EXPECT_TRUE(a[1].toBool());
         EXPECT_FALSE(a[2].toBool());
     }},
};

// The lambda makes the row's name the end of the test name, as in
// Account/QtOrvanClientBridgeTest.<test>/signUp. Row names must therefore be unique within a table
// and consist of letters, digits and underscores, as gtest demands.
INSTANTIATE_TEST_SUITE_P(Account, QtOrvanClientBridgeTest, ::testing::ValuesIn(kAccountCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Two event classes share the signal friendChanged here: one brings a whole FriendInfo, the other
// only a new signature. The signal's last argument tells them apart, false for the first and true
// for the second.
const BridgeCase kContactCases[] = {
    {"friendChanged",
     [] {
         auto* e = counted<FriendChangedEvent>();
         e->change = Orvan::DATA_ADDED;
         e->info.uid = 9;
         e->info.name = "王五";
         return e;
     },
     "friendChanged",
     [](const QVariantList& a) {
         EXPECT_EQ(Orvan::DATA_ADDED, arg<Orvan::DATA_CHANGE_TYPE>(a, 0));
         EXPECT_EQ("王五", arg<Orvan::FriendInfo>(a, 1).name);
         EXPECT_FALSE(a[2].toBool());
     }},
    {"friendSignatureChanged",
     [] {
         auto* e = counted<FriendSignatureChangedEvent>();
         e->uid = 9;
         e->signature = "忙";
         return e;
     },
     "friendChanged",
     [](const QVariantList& a) {
         EXPECT_EQ(Orvan::DATA_CHANGED, arg<Orvan::DATA_CHANGE_TYPE>(a, 0));
         const auto info = arg<Orvan::FriendInfo>(a, 1);
         EXPECT_EQ(9u, info.uid);
         EXPECT_EQ("忙", info.signature);
         // Fields the event does not bring stay at their defaults. A receiver that sees true in
         // the last argument must not copy them over the data it already holds.
         EXPECT_EQ("", info.name);
         EXPECT_EQ("", info.photourl);
         EXPECT_EQ(0, info.star);
         EXPECT_TRUE(a[2].toBool());
     }},
    {"friendAddResult",
     [] {
         OrvanEvent* e = plain(12, Orvan::IM_SERVER_ERROR);
         // The number itself is stored in the pointer value, so 12345 is not an address and must
         // never be dereferenced or freed. The bridge has to turn the pointer back into the number
         // for the signal.
         e->SetData(reinterpret_cast<void*>(uintptr_t(12345)));
         return e;
     },
     "friendAddResult",
     [](const QVariantList& a) {
         EXPECT_EQ(12345u, a[0].toUInt());
         EXPECT_EQ(23, a[1].toInt());
     }},
    {"friendRemoveResult",
     [] {
         OrvanEvent* e = plain(13);
         e->SetData(reinterpret_cast<void*>(uintptr_t(77)));
         return e;
     },
     "friendRemoveResult", [](const QVariantList& a) { EXPECT_EQ(77u, a[0].toUInt()); }},
    {"friendInvite",
     [] {
         auto* e = counted<FriendInviteEvent>();
         e->invite.uid = 5;
         e->invite.verify_info = "我是张三";
         return e;
     },
     "friendInvite",
     [](const QVariantList& a) { EXPECT_EQ("我是张三", arg<Orvan::FriendInvite>(a, 0).verify_info); }},
    {"friendInviteDel",
     [] {
         auto* e = counted<FriendInviteDelEvent>();
         e->uids = {5, 6};
         return e;
     },
     "friendInviteDel",
     [](const QVariantList& a) {
         // The extra parentheses are needed because the preprocessor would otherwise split the
         // macro's arguments at the comma inside the braces.
         EXPECT_EQ((std::vector<uint>{5, 6}), arg<std::vector<uint>>(a, 0));
     }},
    {"orgChanged",
     [] {
         // The change type goes in through the constructor, by way of counted() and the inherited
         // constructors, and must come out as the signal's first argument.
         auto* e = counted<OrgChangedEvent>(Orvan::DATA_REMOVED);
         e->root_grpid = 3;
         e->name = "研发部";
         return e;
     },
     "orgChanged",
     [](const QVariantList& a) {
         EXPECT_EQ(Orvan::DATA_REMOVED, arg<Orvan::DATA_CHANGE_TYPE>(a, 0));
         EXPECT_EQ(3u, a[1].toUInt());
         EXPECT_EQ("研发部", text(a, 2));
     }},
    {"orgInvite",
     [] {
         auto* e = counted<OrgInviteEvent>();
         e->invite.org_name = "公司";
         return e;
     },
     "orgInvite", [](const QVariantList& a) { EXPECT_EQ("公司", arg<Orvan::OrgInvite>(a, 0).org_name); }},
};

INSTANTIATE_TEST_SUITE_P(Contact, QtOrvanClientBridgeTest, ::testing::ValuesIn(kContactCases),
                         [](const auto& info) { return std::string(info.param.name); });

const BridgeCase kRoomCases[] = {
    {"roomCreate",
     [] {
         // The signal's order differs from the order of the fields here: error first, then the
         // room id, then the request id. Both ids are strings, so the compiler would not catch a
         // swap; the check does.
         auto* e = counted<RoomCreateEvent>();
         e->request_id = "R1";
         e->room_id = "room@conference";
         e->SetError(Orvan::IM_SERVER_TIMEOUT);
         return e;
     },
     "roomCreate",
     [](const QVariantList& a) {
         EXPECT_EQ(24, a[0].toInt());
         EXPECT_EQ("room@conference", text(a, 1));
         EXPECT_EQ("R1", text(a, 2));
     }},
    {"roomNameChanged",
     [] {
         auto* e = counted<RoomNameChangedEvent>();
         e->room_id = "room";
         e->name = "新名";
         e->operator_uid = 4;
         return e;
     },
     "roomNameChanged",
     [](const QVariantList& a) {
         EXPECT_EQ("新名", text(a, 1));
         EXPECT_EQ(4u, a[2].toUInt());
     }},
    {"roomActive",
     [] {
         auto* e = counted<RoomActiveEvent>();
         e->room_id = "room";
         e->active = 0;
         return e;
     },
     "roomActive", [](const QVariantList& a) { EXPECT_EQ(0, a[1].toInt()); }},
    {"roomAlert",
     [] {
         auto* e = counted<RoomAlertEvent>();
         e->room_id = "room";
         // Two different values, so that exchanging alert and vibrate on the way to the signal
         // would show.
         e->alert = 0;
         e->vibrate = 1;
         return e;
     },
     "roomAlert",
     [](const QVariantList& a) {
         EXPECT_EQ("room", text(a, 0));
         EXPECT_EQ(0, a[1].toInt());
         EXPECT_EQ(1, a[2].toInt());
     }},
    {"roomMemberChanged",
     [] {
         auto* e = counted<RoomMemberChangedEvent>(Orvan::DATA_ADDED);
         e->room_id = "room";
         e->uids = {1, 2};
         e->operator_uid = 3;
         e->SetError(Orvan::IM_SERVER_ERROR);
         return e;
     },
     "roomMemberChanged",
     [](const QVariantList& a) {
         EXPECT_EQ(Orvan::DATA_ADDED, arg<Orvan::DATA_CHANGE_TYPE>(a, 0));
         EXPECT_EQ((std::vector<uint>{1, 2}), arg<std::vector<uint>>(a, 2));
         EXPECT_EQ(3u, a[3].toUInt());
         EXPECT_EQ(Orvan::IM_SERVER_ERROR, arg<Orvan::ERROR_CODE>(a, 4));
     }},
};

INSTANTIATE_TEST_SUITE_P(Room, QtOrvanClientBridgeTest, ::testing::ValuesIn(kRoomCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Builds events that differ only in room_type, which alone decides the signal: 1 gives
// msgSentLastRead with the message id, 2 gives msgSentGrpRead with the read state map, and 0 gives
// none.
MsgSentReadEvent* sentRead(int kind)
{
    auto* e = counted<MsgSentReadEvent>();
    e->room_id = "room";
    e->msg_id = "M9";
    e->room_type = kind;
    e->read_state = sampleReadState();
    return e;
}

// The row of type 24 covers only the bare base class, which must stay silent. The real
// latest-message event emits two signals, which the shared test body would reject, so it is tested
// separately at the end.
const BridgeCase kMessageCases[] = {
    {"unreadCount",
     [] {
         auto* e = counted<MsgUnreadCountEvent>();
         e->room_id = "room";
         return e;
     },
     "msgRecvedUnreadCount", [](const QVariantList& a) { EXPECT_EQ("room", text(a, 0)); }},
    {"sendResult",
     [] {
         auto* e = counted<MsgSendResultEvent>();
         e->room_id = "room";
         e->msg_id = "M1";
         e->show_grp_read = true;
         e->SetError(Orvan::IM_SERVER_TIMEOUT);
         return e;
     },
     "msgSendResult",
     [](const QVariantList& a) {
         EXPECT_EQ("M1", text(a, 1));
         EXPECT_TRUE(a[2].toBool());
         EXPECT_EQ(Orvan::IM_SERVER_TIMEOUT, arg<Orvan::ERROR_CODE>(a, 3));
     }},
    {"sentReadByThePeer", [] { return sentRead(1); }, "msgSentLastRead",
     [](const QVariantList& a) { EXPECT_EQ("M9", text(a, 1)); }},
    {"sentReadByTheGroup", [] { return sentRead(2); }, "msgSentGrpRead",
     [](const QVariantList& a) { EXPECT_EQ(sampleReadState(), arg<Orvan::MsgReadStateMap>(a, 1)); }},
    {"sentReadOfAnotherKind", [] { return sentRead(0); }, nullptr, nullptr},
    {"recall",
     [] {
         auto* e = counted<MsgCallbackEvent>();
         e->room_id = "room";
         e->msg_id = "M1";
         e->sender_uid = 8;
         return e;
     },
     "msgCallback", [](const QVariantList& a) { EXPECT_EQ(8u, a[2].toUInt()); }},
    {"imagesUploadReport",
     [] {
         auto* e = counted<ImagesUploadReportEvent>();
         // The two counts differ, so the check would notice if total and done arrived in each
         // other's place.
         e->total = 3;
         e->done = 2;
         return e;
     },
     "imagesUploadReport",
     [](const QVariantList& a) {
         EXPECT_EQ(3, a[2].toInt());
         EXPECT_EQ(2, a[3].toInt());
     }},
    {"offlineCount",
     [] {
         auto* e = counted<MsgOfflineCountEvent>();
         e->room_id = "room";
         e->count = 12;
         return e;
     },
     "msgOfflineCount", [](const QVariantList& a) { EXPECT_EQ(12, a[1].toInt()); }},
    {"removed",
     [] {
         auto* e = counted<MsgRemovedEvent>();
         e->msg_id = "M2";
         return e;
     },
     "msgRemoved", [](const QVariantList& a) { EXPECT_EQ("M2", text(a, 1)); }},
    {"remind",
     [] {
         auto* e = counted<RecvRemindMsgEvent>();
         e->from = "10001@orvan";
         return e;
     },
     "remindMsg", [](const QVariantList& a) { EXPECT_EQ("10001@orvan", text(a, 0)); }},
    {"topic",
     [] {
         auto* e = counted<TopicChangedEvent>();
         e->body = "主题";
         return e;
     },
     "topicChanged", [](const QVariantList& a) { EXPECT_EQ("主题", text(a, 0)); }},
    {"latestOfAnotherClass", [] { return plain(24); }, nullptr, nullptr},
};

INSTANTIATE_TEST_SUITE_P(Message, QtOrvanClientBridgeTest, ::testing::ValuesIn(kMessageCases),
                         [](const auto& info) { return std::string(info.param.name); });

const BridgeCase kTransferCases[] = {
    {"fileStatus",
     [] {
         auto* e = counted<FileEvent>();
         e->file_id = 4;
         e->file_name = "a.doc";
         // One status feeds two structures: it must arrive both as finished in the FileInfo and as
         // state in the FileInfoExt. The percentage below is passed on unscaled, 40.0 staying
         // 40.0.
         e->status = 21;
         e->percent = 40.0;
         e->msg_id = "M3";
         return e;
     },
     "fileStatusReport",
     [](const QVariantList& a) {
         EXPECT_EQ(4, arg<Orvan::FileInfo>(a, 0).id);
         EXPECT_EQ(21, arg<Orvan::FileInfo>(a, 0).finished);
         EXPECT_EQ(21, arg<Orvan::FileInfoExt>(a, 1).state);
         EXPECT_DOUBLE_EQ(40.0, arg<Orvan::FileInfoExt>(a, 1).percent);
         EXPECT_EQ("M3", arg<Orvan::FileInfoExt>(a, 1).msg_id);
     }},
    {"p2pSend",
     [] {
         auto* e = counted<P2PFtSendEvent>();
         e->room_id = "room";
         e->info.trans_id = "T1";
         return e;
     },
     "p2pFtSend", [](const QVariantList& a) { EXPECT_EQ("T1", arg<Orvan::P2PFtSendInfo>(a, 1).trans_id); }},
    {"p2pRecv",
     [] {
         auto* e = counted<P2PFtRecvEvent>();
         // The value ends in a single backslash, which must arrive as it is, neither stripped nor
         // turned into another separator.
         e->info.file_path = "folder\\";
         return e;
     },
     "p2pFtRecv",
     [](const QVariantList& a) { EXPECT_EQ("folder\\", arg<Orvan::P2PFtRecvInfo>(a, 1).file_path); }},
};

INSTANTIATE_TEST_SUITE_P(Transfer, QtOrvanClientBridgeTest, ::testing::ValuesIn(kTransferCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The error 34 and the title set here are what sendProgress() expects, so the two functions have
// to be changed together.
LiteWorkSendEvent* workSend(int total, int current)
{
    auto* e = counted<LiteWorkSendEvent>();
    e->total = total;
    e->current = current;
    e->work.title = "周报";
    e->SetError(static_cast<Orvan::ERROR_CODE>(34));
    return e;
}

// Builds the check for a workSend() event. The progress is captured by value because the returned
// function runs long after this call has ended.
Check sendProgress(double progress)
{
    return [progress](const QVariantList& a) {
        EXPECT_EQ(34, a[0].toInt());
        EXPECT_DOUBLE_EQ(progress, a[1].toDouble());
        EXPECT_EQ("周报", arg<LWCORE::LW_ARTICLE_DATA>(a, 2).title);
    };
}

// The first three rows pin the progress value sent for given counts: 0 of 0 gives 100, 2 of 3
// gives 0 and 3 of 3 gives 1.
const BridgeCase kWorkCases[] = {
    {"sendWithoutImages", [] { return workSend(0, 0); }, "LiteWorkSendHasImge", sendProgress(100.0)},
    {"sendHalfway", [] { return workSend(3, 2); }, "LiteWorkSendHasImge", sendProgress(0.0)},
    {"sendAllUploaded", [] { return workSend(3, 3); }, "LiteWorkSendHasImge", sendProgress(1.0)},
    {"firstImage",
     [] {
         auto* e = counted<LiteWorkFirstImgDownOkEvent>();
         // Larger than 32 bits can hold (4294967295 at most), so an id cut down to an int anywhere
         // on the way would fail the check.
         e->workid = 900000000001;
         e->path = "/cache/a.png";
         return e;
     },
     "LiteWorkDownloadFirstImgeOk",
     [](const QVariantList& a) {
         EXPECT_EQ(900000000001, arg<int64_t>(a, 0));
         EXPECT_EQ("/cache/a.png", text(a, 1));
     }},
    {"postResult",
     [] {
         auto* e = counted<LwPostResultEvent>();
         e->myworkid = "local";
         e->workid = 55;
         e->result = -1;
         return e;
     },
     "LiteWorkPostResult",
     [](const QVariantList& a) {
         EXPECT_EQ("local", text(a, 0));
         EXPECT_EQ(55, arg<int64_t>(a, 1));
         EXPECT_EQ(-1, a[2].toInt());
     }},
    {"replyImageUp",
     [] {
         auto* e = counted<LiteWorkReplyUpImgEvent>();
         e->localpath = "/a.png";
         e->url = "http://f/a.png";
         e->cachepath = "/c/a.png";
         e->SetError(static_cast<Orvan::ERROR_CODE>(33));
         return e;
     },
     "LiteWorkReplyImgUp",
     [](const QVariantList& a) {
         EXPECT_EQ(33, a[0].toInt());
         EXPECT_EQ("http://f/a.png", text(a, 2));
         EXPECT_EQ("/c/a.png", text(a, 3));
     }},
    {"replyImageDown",
     [] {
         auto* e = counted<ReplyImgLoadOkEvent>();
         e->path = "/c/b.png";
         e->url = "http://f/b.png";
         return e;
     },
     "LiteWorkReplyDownloadImgeOk", [](const QVariantList& a) { EXPECT_EQ("http://f/b.png", text(a, 1)); }},
    {"pull",
     [] {
         auto* e = counted<PullLiteWorkEvent>();
         // The four lists have the same type and differ in content, so a mix-up between the first
         // and the last, which the check reads, is noticed.
         e->works = ids({1});
         e->changedworks = ids({2});
         e->hiddenworks = ids({3});
         e->removedworks = ids({4, 5});
         return e;
     },
     "LiteWorkPullResult",
     [](const QVariantList& a) {
         EXPECT_EQ(ids({1}), arg<std::vector<int64_t>>(a, 0));
         EXPECT_EQ(ids({4, 5}), arg<std::vector<int64_t>>(a, 3));
     }},
    {"pullReply",
     [] {
         auto* e = counted<PullReplyEvent>();
         e->reqid = "Q1";
         e->workid = 66;
         e->pulltype = 2;
         e->replyids = ids({7, 8});
         // The reply ids still have to go out although the request carries an error; the receiver
         // gets both.
         e->SetError(Orvan::REQUEST_ERR);
         return e;
     },
     "LwPullReplyResult",
     [](const QVariantList& a) {
         EXPECT_EQ("Q1", text(a, 0));
         EXPECT_EQ(66, arg<int64_t>(a, 1));
         EXPECT_EQ(2, a[2].toInt());
         EXPECT_EQ(ids({7, 8}), arg<std::vector<int64_t>>(a, 3));
         EXPECT_EQ(Orvan::REQUEST_ERR, arg<Orvan::ERROR_CODE>(a, 5));
     }},
    {"readSync",
     [] {
         auto* e = counted<LwReadSyncEvent>();
         e->lwtype = 1;
         e->workid = 2;
         e->replyid = 3;
         return e;
     },
     "LwReadSyncResult", [](const QVariantList& a) { EXPECT_EQ(3, arg<int64_t>(a, 2)); }},
    {"close",
     [] {
         auto* e = counted<PullLiteWorkCloseEvent>();
         e->workid = 44;
         return e;
     },
     "LiteWorkCloseResult", [](const QVariantList& a) { EXPECT_EQ(44, arg<int64_t>(a, 0)); }},
    {"replyRead",
     [] {
         auto* e = counted<LwReplyReadResultEvent>();
         e->workid = 1;
         e->replyid = 2;
         return e;
     },
     "LwPostReadResult", [](const QVariantList& a) { EXPECT_EQ(2, arg<int64_t>(a, 1)); }},
    {"logTemplates", [] { return counted<LwPullLogTplResultEvent>(); }, "LwPullLogTplResult", nullptr},
    {"workReaders",
     [] {
         auto* e = counted<LwWorReadResultEvent>();
         e->workid = 12;
         e->readuids = {3, 4};
         return e;
     },
     "LwWorkReadMemberResult",
     [](const QVariantList& a) {
         EXPECT_EQ((std::vector<uint>{3, 4}), arg<std::vector<uint>>(a, 1));
     }},
};

INSTANTIATE_TEST_SUITE_P(Work, QtOrvanClientBridgeTest, ::testing::ValuesIn(kWorkCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Bare events of these types, including a negative one, emit nothing. The shared test body still
// demands that each is freed once, so the bridge may not simply return early on them.
const BridgeCase kSilentCases[] = {
    {"type19", [] { return plain(19); }, nullptr, nullptr},
    {"type29", [] { return plain(29); }, nullptr, nullptr},
    {"type34", [] { return plain(34); }, nullptr, nullptr},
    {"type42", [] { return plain(42); }, nullptr, nullptr},
    {"type52", [] { return plain(52); }, nullptr, nullptr},
    {"typeMinus1", [] { return plain(-1); }, nullptr, nullptr},
};

INSTANTIATE_TEST_SUITE_P(Silent, QtOrvanClientBridgeTest, ::testing::ValuesIn(kSilentCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Creating no event means there is nothing to count; the test wants the call to return and no
// signal to fire.
TEST(QtOrvanClientEventsTest, nullEventIsIgnored)
{
    BridgeSpy spy(QtOrvanClient::instance());
    QtOrvanClient::instance()->NotifyEvent(nullptr);
    EXPECT_TRUE(spy.fired().empty());
}

// Uses its own connections in place of BridgeSpy, because separate spies record each signal on its
// own and cannot tell which of two came first.
TEST(QtOrvanClientEventsTest, latestMessageEmitsTheMessageThenItsGroupReadState)
{
    QtOrvanClient* client = QtOrvanClient::instance();
    std::vector<std::string> order;
    std::vector<Orvan::RoomMsg> messages;
    Orvan::MsgReadStateMap readState;
    // Ties the connections to this scope, as the client can outlive the test. Being declared after
    // the locals that the lambdas capture by reference, it is destroyed before them, so no later
    // emission can reach dead variables. It lives in the thread that posts the event, so the
    // lambdas run directly inside NotifyEvent().
    QObject context;
    QObject::connect(client, &QtOrvanClient::msgRecvedLatest, &context, [&](Orvan::RoomMsg msg) {
        order.push_back("msgRecvedLatest");
        messages.push_back(msg);
    });
    QObject::connect(client, &QtOrvanClient::msgRecvedLatest_GrpRd, &context,
                     [&](Orvan::RoomMsg msg, Orvan::MsgReadStateMap state) {
                         order.push_back("msgRecvedLatest_GrpRd");
                         messages.push_back(msg);
                         readState = state;
                     });
    g_frees = 0;
    auto* event = counted<MsgRecvedLatestEvent>();
    event->msg = sampleMessage();
    event->read_state = sampleReadState();
    client->NotifyEvent(event);
    EXPECT_EQ(1, g_frees.load());
    EXPECT_EQ((std::vector<std::string>{"msgRecvedLatest", "msgRecvedLatest_GrpRd"}), order);
    // Stops the test here if a message is missing, since the next lines index both entries.
    ASSERT_EQ(2u, messages.size());
    EXPECT_EQ("你好", messages[0].text);
    // Both signals must carry the same message; the second adds the read state to it.
    EXPECT_EQ(messages[0].id, messages[1].id);
    EXPECT_EQ(sampleReadState(), readState);
}

} // namespace

} // namespace qt_orvan_client_events_test
