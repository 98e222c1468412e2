// The standard seed of a chat test account.
#include "testing/chat/ChatAccount.h"

#include "core/im/IMDomain.h"
#include "core/messaging/IMBusinessMngr.h"

namespace ovtest {

// Builds the standard conversation set and returns the ids a test needs to find each part again.
// It needs a signed-in account, since the colleagues' uids follow the own one: for uid 100 they
// are 101 to 105, with 101 as the single chat's peer. Users and rooms are stored before the
// messages that refer to them. The messages' order matters as well, because each addMessage() call
// is a second later than the one before and the group's read marks build on that.
ChatAccount::Seed ChatAccount::seedStandard()
{
    Seed s;
    const uint32_t first = m_me + 1;
    const std::vector<std::pair<uint32_t, std::string>> colleagues = {
        {first, "李娜"}, {first + 1, "王磊"}, {first + 2, "刘洋"}, {first + 3, "陈静"}, {first + 4, "赵强"}};
    // Matched to the colleagues by index in the loop below, so a further colleague needs a further
    // colour.
    const QColor photoColours[] = {QColor("#e57373"), QColor("#64b5f6"), QColor("#81c784"), QColor("#ffb74d"),
                                   QColor("#ba68c8")};
    addUsers(colleagues);
    addFriends({colleagues[0], colleagues[1]});
    for (size_t i = 0; i < colleagues.size(); ++i) {
        s.members.push_back(colleagues[i].first);
        writePhoto(colleagues[i].first, photoColours[i]);
    }
    s.peer = first;

    // A single chat's room id is the peer's uid as text, whereas the group's id contains the own
    // uid and so differs between accounts.
    s.single = std::to_string(s.peer);
    s.group = "project-" + std::to_string(m_me) + "@" + IMDomain::Conference();
    s.devices = IMBusinessMngr::GetMyDeviceRoom();
    s.service = IMDomain::CustomerService();
    addRoom(s.single, "李娜", Orvan::ROOM_TYPE_CHAT, {s.peer});
    addRoom(s.group, "项目讨论组", Orvan::ROOM_TYPE_GROUPCHAT, s.members);
    addRoom(s.devices, "我的设备", Orvan::ROOM_TYPE_MYDEVICE, {});
    addRoom(s.service, "客服", Orvan::ROOM_TYPE_CUSTOMER_SERVICE, {});

    // A single chat: own messages read, unread, failed and sending, a
    // received one, and one of every other kind.
    s.received = addMessage(s.single, s.peer, 1, "你好，周报发我一下 [微笑]", 1).id;
    s.ownRead = addMessage(s.single, 0, 1, "好的", 1).id;
    s.ownUnread = addMessage(s.single, 0, 1, "已经发到邮箱了，请查收。", 0).id;
    // The last argument is the read state: -1 stands for failed and -2 for sending, next to 1 for
    // read and 0 for unread.
    s.ownFailed = addMessage(s.single, 0, 1, "这条没发出去", -1).id;
    s.ownSending = addMessage(s.single, 0, 1, "正在发送", -2).id;
    s.expression = addMessage(s.single, s.peer, 2, "[大笑]", 1).id;
    s.card = addMessage(s.single, s.peer, 3, std::to_string(first + 1), 1).id;
    s.orgCard = addMessage(s.single, s.peer, 4, "1", 1).id;
    s.file = addMessage(s.single, s.peer, 5, "周报.docx", 0).id;
    // The message text is the path of the picture just written, and would be empty if writing it
    // failed.
    s.image = addMessage(s.single, s.peer, 6, writePicture("seed-image", 572, 250, QColor("#4a9eea")), 1).id;
    s.audio = addMessage(s.single, s.peer, 7, "", 0).id;
    s.html = addMessage(s.single, s.peer, 8, "<p>通知</p>", 1).id;
    s.reminder = addMessage(s.single, 0, 10000, "明天上午十点开会", 0).id;

    // A group: own messages read by all five, by two of them and by none (a
    // member's read mark covers everything up to the message).
    s.groupReceived = addMessage(s.group, first + 2, 1, "大家好", 1).id;
    s.groupAllRead = addMessage(s.group, 0, 1, "收到请回复", 0).id;
    // All five marks are set here, before the later group messages exist. Two of them then move on
    // to the next message, which still counts as reading this one, and none reaches the last. That
    // gives five, two and zero readers.
    for (uint32_t member : s.members)
        markReadBy(s.group, member, s.groupAllRead);
    s.groupTwoRead = addMessage(s.group, 0, 1, "资料已上传", 0).id;
    markReadBy(s.group, s.members[0], s.groupTwoRead);
    markReadBy(s.group, s.members[1], s.groupTwoRead);
    s.groupNoneRead = addMessage(s.group, 0, 1, "会议改到下午", 0).id;

    // Sent under the own uid instead of sender 0, so this message has the own uid as both sender
    // and receiver.
    s.fromDevice = addMessage(s.devices, m_me, 1, "手机上发的", 1).id;
    s.fromService =
        addMessage(s.service, IMBusinessMngr::GetCustomerServiceId(), 1, "您好，请问有什么可以帮您？", 1).id;
    return s;
}

} // namespace ovtest
