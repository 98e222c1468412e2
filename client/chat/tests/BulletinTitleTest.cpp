/*
 * Checks the single bulletin title that cacheBulletinTitle takes out of a message and
 * cachedBulletinTitle hands back. The messages carry their title only in encoded form, so each
 * call has to decode the text. The title outlives a test, which makes the order of the tests
 * matter.
 */
#include "client/chat/BulletinTitle.h"

#include "client/app/QtOrvanClient.h"
#include "core/messaging/BulletinMsgDetail.h"
#include "core/messaging/IMBusinessMngr.h"
#include "testing/gui/SignedInClient.h"

#include <gtest/gtest.h>

namespace bulletin_title_test {

namespace {

ovtest::SignedInClient* const session = ovtest::SignedInClient::install();

Orvan::RoomMsg bulletinMessage(const std::string& title)
{
    Orvan::BulletinMsgDetail detail;
    detail.groupname = "行政部";
    detail.title = title;
    detail.text = "周五下午三点开会。";
    detail.html = "<html><body><p>周五下午三点开会。</p></body></html>";
    Orvan::RoomMsg msg;
    msg.text = IMBusinessMngr::BulletinMsgDetail2HtmlCode(detail);
    return msg;
}

// Runs first: no bulletin was decoded yet.
TEST(BulletinTitleTest, emptyBeforeAnyBulletinThenTheTitleOfTheLastOne)
{
    EXPECT_TRUE(cachedBulletinTitle().isEmpty());
    cacheBulletinTitle(bulletinMessage("季度会议通知"));
    EXPECT_EQ(QString("季度会议通知"), cachedBulletinTitle());
    cacheBulletinTitle(bulletinMessage("放假安排"));
    EXPECT_EQ(QString("放假安排"), cachedBulletinTitle());
}

TEST(BulletinTitleTest, aMessageThatIsNoBulletinLeavesAnEmptyTitle)
{
    Orvan::RoomMsg plain;
    plain.text = "大家好";
    // Run after the test above, this has to replace a title that is still cached, not merely leave
    // an empty one empty.
    cacheBulletinTitle(plain);
    EXPECT_TRUE(cachedBulletinTitle().isEmpty());
}

} // namespace

} // namespace bulletin_title_test
