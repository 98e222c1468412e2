/*
 * Checks how a business manager turns transport, CMS and IM codes into the client's error codes,
 * and what it logs or raises when a request fails. The mappings are table-driven, one
 * parameterised suite for each translation. The failure tests connect a manager to a recording
 * client, call it directly and then read the events and the captured log. Each test builds the
 * client before the manager that points to it, so the client is destroyed last.
 */
#include "core/client/BusinessMngr.h"
#include "core/cms/CMSCheckMobileData.h"
#include "core/client/OfflineEvent.h"
#include "core/client/OrvanClient.h"
#include "core/client/tests/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <vector>

namespace business_mngr_test {

namespace {

// Keeps the events it receives, as the GUI's client would read them.
class RecordingClient : public OrvanClient {
public:
    RecordingClient() : OrvanClient(OSUserPathsApi()) {}
    ~RecordingClient() override
    {
        // The recorder owns what it was given and frees it through Delete() only here, so tests
        // may inspect the raw pointers as long as the client lives.
        for (OrvanEvent* e : events)
            e->Delete();
    }
    void NotifyEvent(OrvanEvent* event) override
    {
        // Guards the list should events come from several threads; the tests read it without the
        // lock, after the call that raised the event has returned.
        std::lock_guard<std::mutex> lock(mutex);
        events.push_back(event);
    }
    std::mutex mutex;
    std::vector<OrvanEvent*> events;
};

// Widens access to NotifyResult so that a test can call it directly, and takes over the base
// constructors.
class TestMngr : public BusinessMngr {
public:
    using BusinessMngr::BusinessMngr;
    using BusinessMngr::NotifyResult;
};

struct CodeCase {
    int code;
    Orvan::ERROR_CODE expected;
};

// The three suites share a parameter type but need their own classes, because GoogleTest attaches
// a value list to a suite by its class.
class BusinessMngrCurlTest : public ::testing::TestWithParam<CodeCase> {};
class BusinessMngrCmsTest : public ::testing::TestWithParam<CodeCase> {};
class BusinessMngrImTest : public ::testing::TestWithParam<CodeCase> {};

TEST_P(BusinessMngrCurlTest, mapsCurlCode)
{
    EXPECT_EQ(BusinessMngr::CurlErr2OrvanErr(GetParam().code), GetParam().expected);
}

// 7 has its own result, CONNECT_TIMEOUT, while 28, 6 and the negative -1 all end in the general
// REQUEST_ERR.
INSTANTIATE_TEST_SUITE_P(Codes, BusinessMngrCurlTest,
                         ::testing::Values(CodeCase{0, Orvan::OK}, CodeCase{2, Orvan::NET_INIT_ERR},
                                           CodeCase{5, Orvan::PROXY_ERR}, CodeCase{7, Orvan::CONNECT_TIMEOUT},
                                           CodeCase{28, Orvan::REQUEST_ERR}, CodeCase{6, Orvan::REQUEST_ERR},
                                           CodeCase{-1, Orvan::REQUEST_ERR}));

TEST_P(BusinessMngrCmsTest, mapsServerCode)
{
    EXPECT_EQ(BusinessMngr::CmsErr2OrvanErr(GetParam().code), GetParam().expected);
}

// The last three cases pin the default: -22003 and -22010 lie among mapped codes and 1 is
// positive, yet each gives SERVER_ERROR and not a neighbour's result.
INSTANTIATE_TEST_SUITE_P(
    Codes, BusinessMngrCmsTest,
    ::testing::Values(
        CodeCase{0, Orvan::OK}, CodeCase{-4, Orvan::CMS_PARAMETER_ERR},
        CodeCase{-5, Orvan::CMS_PASSPORT_INVALID}, CodeCase{-21001, Orvan::CMS_MOBILE_NOT_USER},
        CodeCase{-22002, Orvan::CMS_VALIDCODE_WRONG}, CodeCase{-22004, Orvan::CMS_PASSWORD_WRONG},
        CodeCase{-22007, Orvan::CMS_GROUP_NOTEXIST}, CodeCase{-22012, Orvan::CMS_ORGINVITE_INVALID},
        CodeCase{-22016, Orvan::CMS_VALIDCODE_EXPIRES}, CodeCase{-22017, Orvan::CMS_VALIDCODE_TOOQUICK},
        CodeCase{-22018, Orvan::CMS_VALIDCODE_TOOMANYTRIES}, CodeCase{-22003, Orvan::SERVER_ERROR},
        CodeCase{-22010, Orvan::SERVER_ERROR}, CodeCase{1, Orvan::SERVER_ERROR}));

TEST_P(BusinessMngrImTest, mapsImCode)
{
    EXPECT_EQ(BusinessMngr::ImErr2OrvanErr(GetParam().code), GetParam().expected);
}

// 408 and -1 both mean a server timeout. 404 and 420 sit right beside the mapped 403 and 421 and
// show that codes are matched exactly, not by range.
INSTANTIATE_TEST_SUITE_P(
    Codes, BusinessMngrImTest,
    ::testing::Values(CodeCase{0, Orvan::OK}, CodeCase{400, Orvan::IM_BAD_REQUEST},
                      CodeCase{401, Orvan::IM_AUTH_FAILED}, CodeCase{402, Orvan::IM_PASSWORD_CHANGED},
                      CodeCase{403, Orvan::IM_FORBIDDEN}, CodeCase{408, Orvan::IM_SERVER_TIMEOUT},
                      CodeCase{-1, Orvan::IM_SERVER_TIMEOUT}, CodeCase{421, Orvan::IM_CONNECT_CONFLICT},
                      CodeCase{404, Orvan::IM_SERVER_ERROR}, CodeCase{420, Orvan::IM_SERVER_ERROR},
                      CodeCase{500, Orvan::IM_SERVER_ERROR}));

// One finished request has two codes, one for the transfer and one from the server's answer;
// expected is the single result made of both.
struct TaskCase {
    int transport;
    int result;
    Orvan::ERROR_CODE expected;
};

class BusinessMngrTaskTest : public ::testing::TestWithParam<TaskCase> {};

TEST_P(BusinessMngrTaskTest, mapsFinishedRequest)
{
    CMSCheckMobileData data;
    data.transport_code = GetParam().transport;
    data.result_code = GetParam().result;
    EXPECT_EQ(BusinessMngr::CmsTaskErr2OrvanErr(data), GetParam().expected);
}

// The transport code decides first: {28, -5} gives REQUEST_ERR although -5 alone means an invalid
// passport. The negative transport codes -1 and -2 give JSON_PARSE_ERR, and the server's code
// counts only when the transport code is 0.
INSTANTIATE_TEST_SUITE_P(
    Requests, BusinessMngrTaskTest,
    ::testing::Values(TaskCase{-1, -5, Orvan::JSON_PARSE_ERR}, TaskCase{-2, 0, Orvan::JSON_PARSE_ERR},
                      TaskCase{28, -5, Orvan::REQUEST_ERR}, TaskCase{7, 0, Orvan::CONNECT_TIMEOUT},
                      TaskCase{0, -5, Orvan::CMS_PASSPORT_INVALID}, TaskCase{0, -22003, Orvan::SERVER_ERROR},
                      TaskCase{0, 0, Orvan::OK}));

// A refused passport has two effects, a log line with the server's own message and exactly one
// offline event.
TEST(BusinessMngrTest, passportRefusalRaisesOneOfflineEventAndLogsMessage)
{
    RecordingClient client;
    TestMngr mngr(&client);
    CMSCheckMobileData data;
    data.result_code = -5;
    data.result_msg = "passport expired";
    // Must exist before HandleError runs, since its constructor turns on the console echo through
    // which the log is read.
    cmstest::LogCapture log;
    mngr.HandleError(data);
    EXPECT_NE(log.take().find("ERROR passport expired"), std::string::npos);
    // ASSERT ends the test here on a wrong count, before events[0] is read from what may be an
    // empty list.
    ASSERT_EQ(client.events.size(), 1u);
    auto* offline = dynamic_cast<OfflineEvent*>(client.events[0]);
    ASSERT_NE(offline, nullptr);
    EXPECT_EQ(offline->Type(), 2);
    // The event's own error code stays OK; the cause is carried in reason.
    EXPECT_EQ(offline->ErrorCode(), Orvan::OK);
    EXPECT_EQ(offline->reason, Orvan::OFFLINE_PASSPORT_INVALID);
}

// The line is searched for as a part of the log output, so text around it does not matter.
struct ErrorLogCase {
    int transport;
    int result;
    const char* line;
};

class BusinessMngrErrorTest : public ::testing::TestWithParam<ErrorLogCase> {};

TEST_P(BusinessMngrErrorTest, logsWithoutRaisingEvents)
{
    RecordingClient client;
    TestMngr mngr(&client);
    CMSCheckMobileData data;
    data.transport_code = GetParam().transport;
    data.result_code = GetParam().result;
    data.result_msg = "server said no";
    cmstest::LogCapture log;
    mngr.HandleError(data);
    EXPECT_NE(log.take().find(GetParam().line), std::string::npos);
    EXPECT_TRUE(client.events.empty());
}

// In {-1, -5} and {7, -5} the transport failure hides the passport code, so no offline event may
// appear. -2 is logged as a CURL failure, although the error mapping above counts it as
// JSON_PARSE_ERR.
INSTANTIATE_TEST_SUITE_P(
    Failures, BusinessMngrErrorTest,
    ::testing::Values(ErrorLogCase{-1, -5, "ERROR Invalid data format, failed to parse."},
                      ErrorLogCase{-2, 0, "ERROR CURL failed."}, ErrorLogCase{7, -5, "ERROR CURL failed."},
                      ErrorLogCase{0, -22004, "ERROR server said no"}));

TEST(BusinessMngrTest, notifyResultDeliversPlainEvent)
{
    RecordingClient client;
    TestMngr mngr(&client);
    // Raw numbers are cast to the enums to show that type and code arrive unchanged.
    mngr.NotifyResult(static_cast<OrvanEvent::TYPE>(12), static_cast<Orvan::ERROR_CODE>(11));
    ASSERT_EQ(client.events.size(), 1u);
    EXPECT_EQ(client.events[0]->Type(), 12);
    EXPECT_EQ(client.events[0]->ErrorCode(), 11);
    EXPECT_EQ(client.events[0]->Data(), nullptr);
    // A null cast proves that a plain result is not delivered as an offline event.
    EXPECT_EQ(dynamic_cast<OfflineEvent*>(client.events[0]), nullptr);
}

// Uses the real client instead of the recorder, to cover the base behaviour: IM data is reported
// as not handled, there is no data model, and a null event is accepted.
TEST(BusinessMngrTest, defaultsIgnoreDataAndClientFreesEvents)
{
    OrvanClient client{OSUserPathsApi()};
    TestMngr mngr(&client);
    EXPECT_FALSE(mngr.HandleIMData(nullptr));
    CMSCheckMobileData data;
    mngr.HandleData(data);
    EXPECT_EQ(mngr.DataModel(), nullptr);
    client.NotifyEvent(nullptr);
    mngr.NotifyResult(OrvanEvent::LOGIN_RESULT, Orvan::OK); // freed by the default client
}

} // namespace

} // namespace business_mngr_test
