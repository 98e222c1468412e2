/*
 * Checks what liking and hiding a work sends to the server and what the reply leaves in the local
 * cache. A test sets the canned reply first, runs a request through the like or hide helper, then
 * compares the JSON the server received and the cached attribute rows. Row strings read
 * cateid|attrid|masterid|slaveid|value|strval|ctime|mtime. A second, parameterized fixture reuses
 * the same helpers for hide and show requests that the server turns down.
 */
#include "sdk/litework/actions/lw_work_hide.h"
#include "sdk/litework/actions/lw_work_like.h"
#include "sdk/litework/tests/LwActionFixture.h"

namespace lw_work_like_hide_test {
namespace {

using namespace ov::litework;
using kqwf::SharedPtr;
using ovtest::HttpReply;

namespace {

class LwWorkLikeHideTest : public lwtest::LwActionFixture {
protected:
    // The flag is a plain int, so a test can pass 2 and check that a boolean goes out. The request
    // handle is gone on return while callers go on reading the response, so the response's life
    // must not hang on this handle alone.
    ILWResponseWorkLike* like(int64_t workid, int64_t replyid, int like)
    {
        SharedPtr<ILWRequestWorkLike> request(module->create_work_like());
        request->set_workid(workid);
        request->set_replyid(replyid);
        request->set_like(like);
        return run<ILWResponseWorkLike>(request);
    }
    ILWResponseWorkHide* hide(int64_t workid, int hide)
    {
        SharedPtr<ILWRequestWorkHide> request(module->create_work_hide());
        request->set_workid(workid);
        request->set_hide(hide);
        return run<ILWResponseWorkHide>(request);
    }
};

TEST_F(LwWorkLikeHideTest, likeCachesTheUsersLikeAndTheCount)
{
    server.setReply("work.like",
                    R"({"result":{"code":0},"rawdata":{"workid":5,"mtime":600,"like":1,"like_num":3}})");
    ILWResponseWorkLike* response = like(5, 0, 2);

    ASSERT_TRUE(response);
    EXPECT_EQ(compact(receivedRawdata()), R"({"like":true,"platform":"win","replyid":0,"workid":5})");
    EXPECT_EQ(response->like_num(), 3);
    // Row 110 holds the count: value 3, slaveid 0, and the server's 600 as mtime. Row 111 belongs
    // to user 7; there 600 lands in ctime, and value 0 stands for an active like.
    EXPECT_EQ(attributeRows(), (std::vector<std::string>{"5|110|5|0|3||0|600", "5|111|5|7|0||600|0"}));
}

TEST_F(LwWorkLikeHideTest, withdrawnLikeIsCachedAsMinusOne)
{
    server.setReply("work.like",
                    R"({"result":{"code":0},"rawdata":{"workid":5,"mtime":600,"like":1,"like_num":3}})");
    like(5, 0, 1);
    server.setReply("work.like",
                    R"({"result":{"code":0},"rawdata":{"workid":5,"mtime":700,"like":0,"like_num":0}})");
    // Runs on top of the rows the first like left, so the check below also shows that they are
    // overwritten and not added to.
    like(5, 0, 0);

    EXPECT_EQ(compact(receivedRawdata(1)), R"({"like":false,"platform":"win","replyid":0,"workid":5})");
    // The user's row is kept with value -1. The server's 700 goes into mtime, and ctime drops from
    // 600 back to 0.
    EXPECT_EQ(attributeRows(), (std::vector<std::string>{"5|110|5|0|0||0|700", "5|111|5|7|-1||0|700"}));
}

TEST_F(LwWorkLikeHideTest, likeOfAReplyIsCachedUnderTheReply)
{
    // The flag arrives as JSON true here and as 1 in the tests above; both count as a like.
    server.setReply("work.like",
                    R"({"result":{"code":0},"rawdata":{"workid":5,"mtime":600,"like":true,"like_num":1}})");
    ILWResponseWorkLike* response = like(5, 9, 1);

    ASSERT_TRUE(response);
    // The reply body names no replyid, so the 9 has to come from the request.
    EXPECT_EQ(response->replyid(), 9);
    // A reply uses attributes 205 and 206 where a work uses 110 and 111. masterid becomes the
    // reply, 9, while cateid stays the work, 5.
    EXPECT_EQ(attributeRows(), (std::vector<std::string>{"5|205|9|0|1||0|600", "5|206|9|7|0||600|0"}));
}

TEST_F(LwWorkLikeHideTest, likeWithUnfilledFieldsCachesZeros)
{
    server.setReply("work.like", R"({"result":{"code":0},"rawdata":{}})");
    like(5, 0, 1);
    // The ids in the rows come from the server's data, not from the request: work 5 was liked, yet
    // the rows land under 0. A missing "like" reads as withdrawn, hence -1.
    EXPECT_EQ(attributeRows(), (std::vector<std::string>{"0|110|0|0|0||0|0", "0|111|0|7|-1||0|0"}));
}

TEST_F(LwWorkLikeHideTest, failedLikeCachesNothing)
{
    // These bodies all carry usable rawdata, so an empty cache shows that the outcome is checked
    // before the data is stored. The 503 counts as a failure although its result code is 0.
    for (const HttpReply& failure :
         {HttpReply::make(200, R"({"result":{"code":-14006},"rawdata":{"workid":5,"mtime":600,"like":1}})"),
          HttpReply::make(503, R"({"result":{"code":0},"rawdata":{"workid":5,"mtime":600,"like":1}})"),
          HttpReply::make(200, R"({"result":{"code":-3},"rawdata":{"workid":5,"mtime":600,"like":1}})")}) {
        server.setReply("work.like", failure);
        ASSERT_TRUE(like(5, 0, 1));
        EXPECT_TRUE(allRows().empty()) << failure.body;
    }
}

TEST_F(LwWorkLikeHideTest, hideIsSentUnlessShownAgain)
{
    server.setReply("work.hide", R"({"result":{"code":0},"rawdata":{}})");
    SharedPtr<ILWRequestWorkHide> request(module->create_work_hide());
    // A new request already means hide. The first run leaves the flag untouched and still sends 1.
    EXPECT_EQ(request->hide(), 1);
    request->set_workid(5);
    run<ILWResponseWorkHide>(request);
    hide(6, 0);

    EXPECT_EQ(compact(receivedRawdata(0)), R"({"hide":1,"platform":"win","workid":5})");
    EXPECT_EQ(compact(receivedRawdata(1)), R"({"hide":0,"platform":"win","workid":6})");
    EXPECT_TRUE(allRows().empty()) << "no hide_attr, nothing cached";
}

TEST_F(LwWorkLikeHideTest, hideMarkFromTheServerIsCached)
{
    // The mark is filed under the user, not the work: cateid and masterid are 7, and work 5 sits
    // in slaveid.
    server.setReply("work.hide", R"({"result":{"code":0},"rawdata":{"hide_attr":{"cateid":7,"attrid":301,)"
                                 R"("masterid":7,"slaveid":5,"value":0,"mtime":800}}})");
    ILWResponseWorkHide* response = hide(5, 1);

    ASSERT_TRUE(response && response->hide_attr());
    EXPECT_EQ(response->workid(), 5);
    EXPECT_EQ(attributeRows(), (std::vector<std::string>{"7|301|7|5|0||0|800"}));
}

// What a hide or show refused by the server leaves.
struct RefusedHide {
    // Ends up in the generated test name, so gtest needs it to be unique and free of spaces and
    // punctuation.
    const char* name;
    int hide;
    // Goes into the reply as it stands, with its minus sign. A refusal that stays an error reaches
    // the handler without the sign: -14005 becomes 14005.
    int code;
    int error;           // as the handler sees it
    bool markedAsHidden; // the mark made locally
};

class LwWorkHideRefusedTest : public LwWorkLikeHideTest, public ::testing::WithParamInterface<RefusedHide> {};

TEST_P(LwWorkHideRefusedTest, onlyAnAlreadyHiddenWorkCountsAsHidden)
{
    const RefusedHide& c = GetParam();
    // The body carries a hide_attr under cateid 1 in each case. A row cached under 7, or no row at
    // all, therefore proves that the server's mark was ignored on a refusal.
    server.setReply("work.hide", R"({"result":{"code":)" + std::to_string(c.code) +
                                     R"(},"rawdata":{"hide_attr":{"cateid":1,"attrid":301,"masterid":1}}})");
    ILWResponseWorkHide* response = hide(5, c.hide);

    ASSERT_TRUE(response);
    EXPECT_EQ(response->error_code(), c.error);
    EXPECT_EQ(response->workid(), 5) << "the request's work, whatever the outcome";
    if (c.markedAsHidden) {
        ASSERT_TRUE(response->hide_attr());
        EXPECT_EQ(response->hide_attr()->slaveid(), 5);
        // The local mark has the same shape as one from the server, but its mtime is 0.
        EXPECT_EQ(attributeRows(), (std::vector<std::string>{"7|301|7|5|0||0|0"}));
    } else {
        EXPECT_EQ(response->hide_attr(), nullptr);
        EXPECT_TRUE(allRows().empty());
    }
}

// Two conditions must meet for a refusal to become success: the code is -14006 or -14007, and the
// request's hide is exactly 1. The same -14006 stays error 14006 for a show (0) and for a hide of
// 2.
INSTANTIATE_TEST_SUITE_P(Codes, LwWorkHideRefusedTest,
                         ::testing::Values(RefusedHide{"hide14006", 1, -14006, 0, true},
                                           RefusedHide{"hide14007", 1, -14007, 0, true},
                                           RefusedHide{"hideOtherRefusal", 1, -14005, 14005, false},
                                           RefusedHide{"show14006", 0, -14006, 14006, false},
                                           RefusedHide{"show14007", 0, -14007, 14007, false},
                                           RefusedHide{"hideTwo14006", 2, -14006, 14006, false}),
                         [](const ::testing::TestParamInfo<RefusedHide>& info) {
                             return std::string(info.param.name);
                         });

} // namespace

} // namespace
} // namespace lw_work_like_hide_test
