/*
 * Builds the confirmation text for leaving a group; an empty name leaves out its line.
 */
#include "client/contacts/LeaveRoomQuestion.h"

#include <QObject>
#include <QString>

QString leaveRoomQuestion(const QString& roomName)
{
    const QString question = QObject::tr("退出后不会通知群聊中其他成员，且不会再接收此群聊消息？");
    return roomName.isEmpty() ? question : roomName + QLatin1Char('\n') + question;
}
