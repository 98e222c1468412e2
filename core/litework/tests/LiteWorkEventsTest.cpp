/*
 * Pins the type numbers of the work-item events and the value semantics of LW_ARTICLE_DATA. A
 * parameterised suite builds one event per table row and passes it to a shared check; two plain
 * tests then look at the record's defaults and at the independence of a copy. The tests share no
 * state, so they can run in any order.
 */
#include "core/litework/LiteWorkFirstImgDownOkEvent.h"
#include "core/litework/LiteWorkReplyUpImgEvent.h"
#include "core/litework/LiteWorkSendEvent.h"
#include "core/litework/LwPostReplyEvent.h"
#include "core/litework/LwPostResultEvent.h"
#include "core/litework/LwPullLogTplResultEvent.h"
#include "core/litework/LwReadSyncEvent.h"
#include "core/litework/LwReplyReadResultEvent.h"
#include "core/litework/LwWorReadResultEvent.h"
#include "core/litework/PullLiteWorkCloseEvent.h"
#include "core/litework/PullLiteWorkEvent.h"
#include "core/litework/PullReplyEvent.h"
#include "core/litework/ReplyImgLoadOkEvent.h"

#include "testing/base/EventTypeCase.h"

#include <gtest/gtest.h>

#include <functional>

namespace lite_work_events_test {

namespace {

using ovtest::EventTypeCase;

class LiteWorkEventsTypeTest : public ::testing::TestWithParam<EventTypeCase> {};

TEST_P(LiteWorkEventsTypeTest, constructorSetsTypeAndNoError)
{
    ovtest::expectNewEvent(GetParam());
}

// The expected types run from 39 to 51 without a gap, so a type inserted among them shifts the
// later ones and fails here. Each lambda returns a new heap object, so its caller takes over the
// deletion.
INSTANTIATE_TEST_SUITE_P(
    Events, LiteWorkEventsTypeTest,
    ::testing::Values(EventTypeCase{"Send", [] { return new LiteWorkSendEvent(); }, 39},
                      EventTypeCase{"FirstImgDownOk", [] { return new LiteWorkFirstImgDownOkEvent(); }, 40},
                      EventTypeCase{"PostResult", [] { return new LwPostResultEvent(); }, 41},
                      EventTypeCase{"PostReply", [] { return new LwPostReplyEvent(); }, 42},
                      EventTypeCase{"ReplyUpImg", [] { return new LiteWorkReplyUpImgEvent(); }, 43},
                      EventTypeCase{"ReplyImgLoadOk", [] { return new ReplyImgLoadOkEvent(); }, 44},
                      EventTypeCase{"Pull", [] { return new PullLiteWorkEvent(); }, 45},
                      EventTypeCase{"PullReply", [] { return new PullReplyEvent(); }, 46},
                      EventTypeCase{"ReadSync", [] { return new LwReadSyncEvent(); }, 47},
                      EventTypeCase{"Close", [] { return new PullLiteWorkCloseEvent(); }, 48},
                      EventTypeCase{"ReplyRead", [] { return new LwReplyReadResultEvent(); }, 49},
                      EventTypeCase{"LogTpl", [] { return new LwPullLogTplResultEvent(); }, 50},
                      EventTypeCase{"WorkRead", [] { return new LwWorReadResultEvent(); }, 51}),
    ovtest::eventCaseName);

TEST(LiteWorkEventsTest, defaultWorkRecordHasItsMarks)
{
    const LWCORE::LW_ARTICLE_DATA work;
    EXPECT_EQ("1.0.0", work.version);
    EXPECT_EQ("pc", work.from);
    // Zero is already a real value for two of these marks: topvalue counts as pinned and readmark
    // as read from 0 up, so a default of 0 would make a fresh work look pinned and read.
    EXPECT_EQ(-1, work.topvalue);
    EXPECT_EQ(-1, work.hidevalue);
    EXPECT_EQ(-1, work.readmark);
    EXPECT_EQ(0, work.workid);
    EXPECT_TRUE(work.imgs.empty() && work.files.empty() && work.likeuids.empty());
}

TEST(LiteWorkEventsTest, copyOfAWorkRecordIsDeep)
{
    LWCORE::LW_ARTICLE_DATA work;
    work.imgs.push_back({"img1", "/tmp/a.png"});
    Orvan::FileInfo file;
    file.file_name = "plan.doc";
    work.files.push_back(file);
    // The changes below go to the copy after this point; the original must keep /tmp/a.png and
    // plan.doc, because core and GUI exchange records by value.
    LWCORE::LW_ARTICLE_DATA copy = work;
    copy.imgs[0].second = "/tmp/b.png";
    copy.files[0].file_name = "other.doc";
    EXPECT_EQ("/tmp/a.png", work.imgs[0].second);
    EXPECT_EQ("plan.doc", work.files[0].file_name);
}

} // namespace

} // namespace lite_work_events_test
