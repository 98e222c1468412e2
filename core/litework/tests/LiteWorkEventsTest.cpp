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

#include <gtest/gtest.h>

#include <functional>

namespace {

struct TypeCase {
    const char* name;
    std::function<OrvanEvent*()> make;
    int type;
};

class LiteWorkEventsTypeTest : public ::testing::TestWithParam<TypeCase> {};

TEST_P(LiteWorkEventsTypeTest, constructorSetsTypeAndNoError)
{
    OrvanEvent* event = GetParam().make();
    EXPECT_EQ(GetParam().type, event->Type());
    EXPECT_TRUE(event->IsOK());
    EXPECT_EQ(nullptr, event->Data());
    event->Delete();
}

INSTANTIATE_TEST_SUITE_P(
    Events, LiteWorkEventsTypeTest,
    ::testing::Values(TypeCase{"Send", [] { return new LiteWorkSendEvent(); }, 39},
                      TypeCase{"FirstImgDownOk", [] { return new LiteWorkFirstImgDownOkEvent(); }, 40},
                      TypeCase{"PostResult", [] { return new LwPostResultEvent(); }, 41},
                      TypeCase{"ReplyUpImg", [] { return new LiteWorkReplyUpImgEvent(); }, 43},
                      TypeCase{"ReplyImgLoadOk", [] { return new ReplyImgLoadOkEvent(); }, 44},
                      TypeCase{"Pull", [] { return new PullLiteWorkEvent(); }, 45},
                      TypeCase{"PullReply", [] { return new PullReplyEvent(); }, 46},
                      TypeCase{"ReadSync", [] { return new LwReadSyncEvent(); }, 47},
                      TypeCase{"Close", [] { return new PullLiteWorkCloseEvent(); }, 48},
                      TypeCase{"ReplyRead", [] { return new LwReplyReadResultEvent(); }, 49},
                      TypeCase{"LogTpl", [] { return new LwPullLogTplResultEvent(); }, 50},
                      TypeCase{"WorkRead", [] { return new LwWorReadResultEvent(); }, 51}),
    [](const ::testing::TestParamInfo<TypeCase>& info) { return std::string(info.param.name); });

TEST(LiteWorkEventsTest, defaultWorkRecordHasItsMarks)
{
    const LWCORE::LW_ARTICLE_DATA work;
    EXPECT_EQ("1.0.0", work.version);
    EXPECT_EQ("pc", work.from);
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
    LWCORE::LW_ARTICLE_DATA copy = work;
    copy.imgs[0].second = "/tmp/b.png";
    copy.files[0].file_name = "other.doc";
    EXPECT_EQ("/tmp/a.png", work.imgs[0].second);
    EXPECT_EQ("plan.doc", work.files[0].file_name);
}

} // namespace
