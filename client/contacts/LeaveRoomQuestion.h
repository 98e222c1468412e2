#pragma once

class QString;

// The question before the user leaves a group: the group's name (plain text)
// on its own line above "退出后不会通知群聊中其他成员，且不会再接收此群聊消息？",
// so that the box says which group is left. GUI thread.
QString leaveRoomQuestion(const QString& roomName);
