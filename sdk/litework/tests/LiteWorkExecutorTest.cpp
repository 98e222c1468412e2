/*
 * Runs probe requests through the real executor path against a fake TLS server in the same process
 * and checks what reaches the server and what reaches the event handler. A test scripts the
 * server's reply, points the module at its port, launches a request and then blocks until the
 * handler, called on a pool thread, has recorded the response. Module, passport, reply limits and
 * TLS settings are shared by the whole process, so the fixture sets up what it needs and puts it
 * back. Delivery comes before the executor has fully ended, which is why checks on references and
 * links wait a second time.
 */
#include "ProbeAction.h"

#include "base/shared/shared_ptr.h"
#include "networking/context_pool/context_pool.h"
#include "networking/tls_settings/tls_settings.h"
#include "sdk/core/errors/ov_error_code_detail.h"
#include "sdk/litework/chat/chat_service_handler.h"
#include "sdk/litework/ilw_event_handler.h"
#include "sdk/litework/lw_scheduler.h"
#include "sdk/litework/module_impl.h"
#include "sdk/litework/module_state.h"
#include "testing/HostileInput.h"
#include "testing/ResidentPeak.h"
#include "testing/StdoutCapture.h"
#include "testing/TestTime.h"
#include "testing/net/FakeWorkServer.h"
#include "testing/net/TestCa.h"

#include <gtest/gtest.h>

#include <asio/post.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace lite_work_executor_test {
namespace {

using namespace probe;
using ov::litework::ChatServiceHandler;
using ov::litework::ModuleImpl;
using ovtest::FakeWorkServer;
using ovtest::HttpReply;
using ovtest::TestCa;

namespace {

// Upper bound for a wait that would otherwise hang; the waits return as soon as their condition
// holds, so a passing test does not spend this time.
const int kWaitMs = 30000;

// What the handler saw of one response.
struct Delivery {
    std::string reqid;
    std::string action;
    int error = 0;
    int64_t workid = 0;
    int64_t mtime = 0;
    // The probe's value at the moment of delivery: 1 when the cache step heard of a success, 0
    // when it did not. The default -1 marks a Delivery that no response filled in.
    int afterRequest = -1;
    std::thread::id thread;
};

class RecordingHandler : public ov::litework::ILWEventHandler {
public:
    void on_response(ILWRequest* request, ILWResponse* response) override
    {
        // The casts are unchecked and hold because the tests launch probe requests with probe
        // executors and nothing else.
        auto* probe = static_cast<CLWRequestProbe*>(request);
        auto* typed = static_cast<CLWResponseProbe*>(response);
        // Initialised by position, so the order here must follow the member order of Delivery. The
        // values are copied out now because the response may be gone once this call returns.
        Delivery d{typed->reqid(), request->action(),          typed->error_code(),       typed->workid(),
                   typed->mtime(), probe->afterRequest.load(), std::this_thread::get_id()};
        if (keepResponse) {
            // The extra reference keeps the response alive after the run, and the test has to
            // release it. There is room for one pointer, so a test that sets keepResponse should
            // expect a single response. The pointer is stored before the delivery is recorded
            // under the mutex, so a test that has waited for that delivery sees it.
            response->add_ref();
            kept = typed;
        }
        std::lock_guard<std::mutex> lock(mutex);
        deliveries.push_back(d);
        // Wakes all waiters because two can wait at once on different conditions: in the pull test
        // the server hook waits for one request id while the test thread waits for a count of
        // three. Waking one of them could pick the wrong one.
        changed.notify_all();
    }
    void on_chat_event(int, int64_t, int, const char*, ov::litework::IChatTunnel*,
                       ov::litework::IChatServerMessage*) override
    {}

    // Here n is the total since the handler was made, not the number of new deliveries. Returns
    // false if the time runs out first.
    bool waitFor(size_t n)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, ovtest::scaled(std::chrono::milliseconds(kWaitMs)),
                                [&] { return deliveries.size() >= n; });
    }
    bool delivered(const std::string& reqid)
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (const Delivery& d : deliveries) {
            if (d.reqid == reqid) {
                return true;
            }
        }
        return false;
    }
    // Looks for one request id whatever arrives before it, for cases where a count would not tell
    // which request has finished.
    bool waitForDelivery(const std::string& reqid)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, ovtest::scaled(std::chrono::milliseconds(kWaitMs)), [&] {
            for (const Delivery& d : deliveries) {
                if (d.reqid == reqid) {
                    return true;
                }
            }
            return false;
        });
    }
    std::vector<Delivery> all()
    {
        // Returns a copy made under the lock, so the caller can go through it while pool threads
        // go on appending.
        std::lock_guard<std::mutex> lock(mutex);
        return deliveries;
    }

    bool keepResponse = false;
    CLWResponseProbe* kept = nullptr;

private:
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Delivery> deliveries;
};

// The module set up as after login, against a fake server that trusts the
// test CA; the handler records every response.
class LiteWorkExecutorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Peer verification is switched on with the test CA as the root, so the fake server's
        // certificate is really checked. The passport values 7, T0KEN and 99 come back in the
        // expected request body of the envelope test.
        kqwf::set_tls_verify_settings({true, ca.caCertPath()});
        module->set_passport(7, "T0KEN", 99);
        module->set_event_handler(&handler);
    }
    void TearDown() override
    {
        // Has to come first: a run still going would call the handler, which is destroyed together
        // with the fixture. After that the handler, passport, server and TLS settings can be taken
        // away without a run noticing.
        module->wait_idle();
        module->set_event_handler(nullptr);
        module->set_passport(0, "", 0);
        module->set_server("", 0);
        kqwf::set_tls_verify_settings(kqwf::TlsVerifySettings());
    }

    // Executes a new probe request the way execute() schedules one.
    kqwf::SharedPtr<CLWRequestProbe> launch(const char* action, int64_t workid = 42)
    {
        kqwf::SharedPtr<CLWRequestProbe> request(new CLWRequestProbe(action));
        request->set_workid(workid);
        // The executor holds its own reference to the request, so a caller may drop the returned
        // pointer at once, as runOne does.
        ov::litework::launch_executor(request.get(), new CLWProbeExecutor(request.get()));
        return request;
    }

    Delivery runOne(const char* action)
    {
        // Counting first makes the wait apply to the new response: after six runs it waits for a
        // seventh. Taking the last entry as the result assumes no other request is in flight. If
        // nothing arrives, the expectation below reports it, since an empty Delivery carries error
        // 0.
        const size_t before = handler.all().size();
        launch(action);
        EXPECT_TRUE(handler.waitFor(before + 1)) << "no response delivered";
        std::vector<Delivery> all = handler.all();
        return all.empty() ? Delivery() : all.back();
    }

    TestCa ca;
    ModuleImpl* module = ModuleImpl::instance();
    RecordingHandler handler;
};

} // namespace

TEST_F(LiteWorkExecutorTest, postsTheEnvelopeAndDeliversTheParsedReply)
{
    FakeWorkServer server(ca.server());
    server.setReply("work.delete", R"({"result":{"code":0},"rawdata":{"workid":5,"mtime":777}})");
    module->set_server("127.0.0.1", server.port());

    kqwf::SharedPtr<CLWRequestProbe> request = launch("work.delete");
    ASSERT_TRUE(handler.waitFor(1));
    const Delivery d = handler.all().at(0);
    EXPECT_EQ(d.error, 0);
    EXPECT_EQ(d.workid, 5);
    EXPECT_EQ(d.mtime, 777);
    EXPECT_EQ(d.afterRequest, 1) << "the cache step heard of the success";
    EXPECT_EQ(d.reqid, request->reqid());
    EXPECT_NE(d.thread, std::this_thread::get_id());

    ASSERT_EQ(server.requests().size(), 1u);
    const FakeWorkServer::Request r = server.requests()[0];
    // Compared byte for byte: the keys stand in alphabetical order and a newline ends the text,
    // which Content-Length counts too. The workid 42 is the default of launch().
    const std::string body = R"({"action":"work.delete","passport":{"expires":99,"token":"T0KEN","uid":7},)"
                             R"("rawdata":{"platform":"win","workid":42}})"
                             "\n";
    EXPECT_EQ(r.body, body);
    EXPECT_EQ(r.http.method, "POST");
    EXPECT_EQ(r.http.target, "/");
    EXPECT_EQ(r.http.header("Content-Length"), std::to_string(body.size()));
    EXPECT_EQ(r.http.header("Content-Type"), "application/json");
    EXPECT_EQ(r.http.header("Accept"), "application/json");
    EXPECT_EQ(r.http.header("Connection"), "Keep-Alive");
    EXPECT_EQ(r.http.header("Host"), "127.0.0.1:" + std::to_string(r.port));

    // The response is delivered while the executor is still linked to the request, so the link is
    // checked after the module has gone idle.
    module->wait_idle();
    EXPECT_EQ(request->executor(), nullptr) << "a finished run leaves no executor link";
    module->cancel(request.get()); // after the run: nothing
}

struct FailureCase {
    const char* name;
    // Scripted answers with the given status and body, Stopped has no listener, and WrongHost
    // shows a certificate that does not fit the address, so the handshake fails before a request
    // is sent.
    enum Server { Scripted, Stopped, WrongHost } server;
    int status;
    const char* body;
    int error;
    int64_t workid;
    int afterRequest;
};

class LiteWorkFailureTest : public LiteWorkExecutorTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(LiteWorkFailureTest, failureEndsInTheResponseNeverInAThrow)
{
    const FailureCase& c = GetParam();
    FakeWorkServer server(c.server == FailureCase::WrongHost ? ca.issue(TestCa::Kind::WrongHost)
                                                             : ca.server());
    HttpReply reply = HttpReply::make(c.status, c.body);
    server.setReply("work.delete", reply);
    if (c.server == FailureCase::Stopped) {
        server.stop(); // nothing listens on any of the six ports
    }
    module->set_server("127.0.0.1", server.port());

    const Delivery d = runOne("work.delete");
    EXPECT_EQ(d.error, c.error);
    EXPECT_EQ(d.workid, c.workid);
    EXPECT_EQ(d.afterRequest, c.afterRequest);
    if (c.server != FailureCase::Scripted) {
        EXPECT_TRUE(server.requests().empty()) << "nothing may reach a server that is not trusted";
    }
}

// A failure leaves workid at -1 even where the body carries 5, and the cache step hears nothing.
// Server code -14006 is reported with its sign dropped, as 14006; status 500 gives -1 although its
// body says code 0. Code 403 is the exception: it counts as success, so error is 0, workid 5 is
// read and the cache step runs. The case names become test names, which GoogleTest limits to
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Failures, LiteWorkFailureTest,
    ::testing::Values(
        FailureCase{"unreachable", FailureCase::Stopped, 200, "", OV_ERR_NET_CONNECT_FAILED, -1, 0},
        FailureCase{"tlsHostMismatch", FailureCase::WrongHost, 200, R"({"result":{"code":0}})",
                    OV_ERR_NET_SSL_HANDSHAKE, -1, 0},
        FailureCase{"status500", FailureCase::Scripted, 500,
                    R"({"result":{"code":0},"rawdata":{"workid":5}})", -1, -1, 0},
        FailureCase{"bodyNotJson", FailureCase::Scripted, 200, "<html>busy</html>", -1, -1, 0},
        FailureCase{"serverCode", FailureCase::Scripted, 200,
                    R"({"result":{"code":-14006},"rawdata":{"workid":5}})", 14006, -1, 0},
        FailureCase{"noResult", FailureCase::Scripted, 200, R"({"rawdata":{"workid":5}})", -1, -1, 0},
        FailureCase{"forbiddenIsSuccess", FailureCase::Scripted, 200,
                    R"({"result":{"code":403},"rawdata":{"workid":5}})", 0, 5, 1}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

struct HostileCase {
    const char* name;
    // A function instead of a finished reply, so a body of many megabytes is built when its own
    // test runs and not for all cases at registration.
    std::function<HttpReply()> reply;
    int error;
    int64_t workid;
};

// GoogleTest finds this by argument-dependent lookup and shows the case name; without it the
// parameter would be printed as raw bytes.
void PrintTo(const HostileCase& c, std::ostream* os)
{
    *os << c.name;
}

const char kDeleted[] = R"({"result":{"code":0},"rawdata":{"workid":5}})";

HttpReply gzipped(const std::string& text)
{
    // The qualifier matters: a plain gzipped would name this function again. The header added
    // below tells the client to inflate the body.
    HttpReply reply = HttpReply::make(200, ovtest::gzipped(text));
    reply.headers.emplace_back("Content-Encoding", "gzip");
    return reply;
}

class LiteWorkHostileReplyTest : public LiteWorkExecutorTest,
                                 public ::testing::WithParamInterface<HostileCase> {};

// A reply is refused, or taken, quickly and with little memory; a refused one
// ends its request with an error, as any reply that is no JSON does.
TEST_P(LiteWorkHostileReplyTest, isRefusedOrTakenWithinTheReplyCap)
{
    const HostileCase& c = GetParam();
    FakeWorkServer server(ca.server());
    server.setReply("work.delete", c.reply());
    module->set_server("127.0.0.1", server.port());

    // Starts after the reply has been built, so making the body does not count towards the rise.
    // The limit below is 100 MiB (104857600 bytes) and includes what the fake server uses while
    // sending, since it runs in this process.
    ovtest::ResidentPeak peak;
    const Delivery d = runOne("work.delete");
    EXPECT_LT(peak.rise(), size_t(100) << 20);
    EXPECT_EQ(d.error, c.error);
    EXPECT_EQ(d.workid, c.workid);
}

// Length alone does not decide: 3 MiB of JSON values is refused, while 3 MiB of spaces before a
// small valid object is accepted with workid 5. The gzip cases show that the limits apply to the
// inflated text and not to the few bytes on the wire.
INSTANTIATE_TEST_SUITE_P(
    Replies, LiteWorkHostileReplyTest,
    ::testing::Values(
        // 61 KB on the wire that inflate to 63 MiB of JSON.
        HostileCase{"gzipInflatingPastTheCap", [] { return gzipped(ovtest::jsonOfManyValues(63u << 20)); },
                    -1, -1},
        HostileCase{"valuesPastTheReadersLimit",
                    [] { return HttpReply::make(200, ovtest::jsonOfManyValues(3u << 20)); }, -1, -1},
        HostileCase{"millionDeepJson", [] { return HttpReply::make(200, ovtest::nestedJson(1000000)); }, -1,
                    -1},
        HostileCase{
            "gzipValuesBehindACommentEndingInCR",
            [] { return gzipped(ovtest::behindCommentEndingInCR(ovtest::jsonOfManyValues(3u << 20))); }, -1,
            -1},
        HostileCase{"gzipValuesBetweenQuotedComments",
                    [] { return gzipped(ovtest::jsonOfValuesBetweenQuotedComments(3u << 20)); }, -1, -1},
        HostileCase{"paddedReplyUnderTheCap", [] { return gzipped(std::string(3u << 20, ' ') + kDeleted); },
                    0, 5}),
    [](const ::testing::TestParamInfo<HostileCase>& info) { return std::string(info.param.name); });

TEST_F(LiteWorkExecutorTest, replyCapIsAModuleSetting)
{
    FakeWorkServer server(ca.server());
    server.setReply("work.delete", std::string(2048, ' ') + kDeleted);
    module->set_server("127.0.0.1", server.port());
    // 2048 spaces alone exceed a cap of 1024, so the reply is refused; under the default cap the
    // same reply passes. The limit stays in the module, so setting the default again also protects
    // later tests, and EXPECT instead of ASSERT makes sure that line is reached.
    module->set_reply_limits(1024, ChatServiceHandler::kReceiveLimit);
    EXPECT_EQ(runOne("work.delete").error, -1);
    module->set_reply_limits(ov::litework::kDefaultMaxReply, ChatServiceHandler::kReceiveLimit);
    EXPECT_EQ(runOne("work.delete").error, 0);
}

TEST_F(LiteWorkExecutorTest, cancelDuringTheReadEndsTheRequestWithAnError)
{
    FakeWorkServer server(ca.server());
    HttpReply never;
    never.stall = true;
    server.setReply("work.like", never);
    module->set_server("127.0.0.1", server.port());

    kqwf::SharedPtr<CLWRequestProbe> request = launch("work.like");
    // Waits until the server has the request, so the cancel meets a client that is reading and not
    // one still connecting. The stalled reply never comes, which leaves the cancel as what ends
    // the run.
    ASSERT_TRUE(server.waitForRequests(1, kWaitMs));
    module->cancel(request.get());
    ASSERT_TRUE(handler.waitFor(1)) << "the closed round trip must end";
    const Delivery d = handler.all().at(0);
    EXPECT_NE(d.error, 0);
    EXPECT_EQ(d.afterRequest, 0);
    EXPECT_EQ(d.workid, -1);
}

TEST_F(LiteWorkExecutorTest, consecutiveRequestsRotateOverSixPorts)
{
    FakeWorkServer server(ca.server());
    server.setReply("work.hide", R"({"result":{"code":0}})");
    module->set_server("127.0.0.1", server.port());

    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(runOne("work.hide").error, 0);
    }
    std::vector<FakeWorkServer::Request> requests = server.requests();
    ASSERT_EQ(requests.size(), 7u);
    std::set<int> used;
    for (size_t i = 0; i < requests.size(); ++i) {
        const int offset = requests[i].port - server.port();
        used.insert(offset);
        if (i > 0) {
            const int previous = requests[i - 1].port - server.port();
            // Compared with the previous request because the test does not assume which port comes
            // first. Starting at offset 4 the seven requests would use 4, 5, 0, 1, 2, 3, 4; the
            // seventh shows that the cycle repeats. Running them one at a time keeps the server's
            // list in launch order.
            EXPECT_EQ(offset, (previous + 1) % 6) << "request " << i;
        }
    }
    EXPECT_EQ(used, (std::set<int>{0, 1, 2, 3, 4, 5}));
}

TEST_F(LiteWorkExecutorTest, pullsRunInTurnOnTheModulePoolWhileOthersPass)
{
    kqwf::SharedPtr<CLWRequestProbe> first(new CLWRequestProbe("work.pull"));
    kqwf::SharedPtr<CLWRequestProbe> second(new CLWRequestProbe("work.pull"));
    kqwf::SharedPtr<CLWRequestProbe> post(new CLWRequestProbe("work.post"));
    const std::string postId = post->reqid();
    std::atomic<bool> heldOne{false};
    std::atomic<bool> postPassed{true};
    // Declared after the flags and the id that its hook captures by reference, so it is destroyed
    // before them.
    FakeWorkServer server(ca.server());
    server.setReply("work.pull", R"({"result":{"code":0},"rawdata":{"workid":1}})");
    server.setReply("work.post", R"({"result":{"code":0},"rawdata":{"workid":2}})");
    module->set_server("127.0.0.1", server.port());

    std::promise<std::thread::id> poolThread;
    // A task posted to the module's pool reports the id of the thread it runs on. The get() below
    // blocks until it has run, so capturing the promise by reference holds.
    asio::post(ov::litework::litework_pool().get_one_context(),
               [&] { poolThread.set_value(std::this_thread::get_id()); });
    const std::thread::id moduleThread = poolThread.get_future().get();

    // The first pull is held at the server until the post has been delivered:
    // a post queued behind the pull would never arrive.
    server.setHook("work.pull", [&](const FakeWorkServer::Request&) {
        // exchange returns the old value: false for the first pull, which then waits here, and
        // true for the second, which passes straight through. If the post never arrives the wait
        // ends with false, so the test fails instead of hanging.
        if (!heldOne.exchange(true)) {
            postPassed = handler.waitForDelivery(postId);
        }
    });

    // The post is launched last on purpose: in a single queue it would stand behind both pulls.
    // launch() is not used because the hook needs the post's id before anything runs.
    ov::litework::launch_executor(first.get(), new CLWProbeExecutor(first.get()));
    ov::litework::launch_executor(second.get(), new CLWProbeExecutor(second.get()));
    ov::litework::launch_executor(post.get(), new CLWProbeExecutor(post.get()));
    ASSERT_TRUE(handler.waitFor(3));
    module->wait_idle();
    EXPECT_TRUE(postPassed) << "the post waited for the held pull";

    const std::vector<Delivery> all = handler.all();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].reqid, post->reqid()) << "the post finished while the first pull was held";
    EXPECT_EQ(all[1].reqid, first->reqid());
    EXPECT_EQ(all[2].reqid, second->reqid()) << "pulls finish in the order executed";
    EXPECT_EQ(all[1].thread, moduleThread);
    EXPECT_EQ(all[2].thread, moduleThread);
    EXPECT_NE(all[0].thread, moduleThread) << "other actions run on the shared pool";
    EXPECT_EQ(server.requests().size(), 3u);
}

TEST_F(LiteWorkExecutorTest, handlerMayKeepTheResponsePastTheRun)
{
    FakeWorkServer server(ca.server());
    server.setReply("work.delete", R"({"result":{"code":0},"rawdata":{"workid":5,"mtime":6}})");
    module->set_server("127.0.0.1", server.port());
    // Must be set before the launch, since the handler reads it on a pool thread without the lock.
    handler.keepResponse = true;

    kqwf::SharedPtr<CLWRequestProbe> request = launch("work.delete");
    ASSERT_TRUE(handler.waitFor(1));
    module->wait_idle();
    // The executor lets go of both after the run, on the pool thread.
    ovtest::eventually([&] { return request->use_count() == 1; }, 30000);
    EXPECT_EQ(request->use_count(), 1) << "only the caller holds the request";
    ASSERT_NE(handler.kept, nullptr);
    EXPECT_EQ(handler.kept->use_count(), 1) << "only the handler holds the response";
    EXPECT_EQ(handler.kept->mtime(), 6);
    // Gives back the reference taken in on_response. It was the last one, so kept must not be used
    // after this.
    handler.kept->release();
}

TEST_F(LiteWorkExecutorTest, executorLetsGoOfBothAtItsEndAndLogsNoToken)
{
    FakeWorkServer server(ca.server());
    server.setReply("work.delete", R"({"result":{"code":0},"rawdata":{"workid":5}})");
    module->set_server("127.0.0.1", server.port());

    ovtest::StdoutCapture out;
    std::atomic<int> destroyed{0};
    auto* request = new CLWRequestProbe("work.delete", &destroyed); // nobody but the executor holds it
    // Copied before the launch, because afterwards the executor holds the sole reference and the
    // request may be destroyed at any moment.
    const std::string reqid = request->reqid();
    ov::litework::launch_executor(request, new CLWProbeExecutor(request));
    ASSERT_TRUE(handler.waitFor(1));
    // The response arrives before the executor drops its references, so the test waits for the
    // destructor and takes the output after it; the lines with the reference counts are then
    // expected to be there.
    ovtest::eventually([&] { return destroyed.load() != 0; }, 30000);
    const std::string printed = out.take();
    EXPECT_EQ(destroyed.load(), 1) << "the executor's reference was the last";
    EXPECT_NE(printed.find("request >> req id:" + reqid), std::string::npos) << printed;
    EXPECT_NE(printed.find("request ref = 1"), std::string::npos) << printed;
    EXPECT_NE(printed.find("response ref = 1"), std::string::npos) << printed;
    EXPECT_EQ(printed.find("T0KEN"), std::string::npos) << "the passport token stays out of the log";
}

} // namespace
} // namespace lite_work_executor_test
