/*
 * Decodes a bulletin's text through the messaging core and keeps just the title in one global
 * string, which each call replaces, with an empty one when messaging is missing.
 */
#include "client/chat/BulletinTitle.h"

#include "client/app/QtOrvanClient.h"
#include "core/messaging/BulletinMsgDetail.h"
#include "core/messaging/IMBusinessMngr.h"

namespace {

QString g_bulletinTitle;

} // namespace

void cacheBulletinTitle(const Orvan::RoomMsg& msg)
{
    IMBusinessMngr* messaging = QtOrvanClient::instance()->IMMngr();
    g_bulletinTitle =
        messaging ? QString::fromStdString(messaging->HtmlCode2BulletinMsgDetail(msg.text).title) : QString();
}

QString cachedBulletinTitle()
{
    return g_bulletinTitle;
}
