// Messages per second through the whole core on loopback: a signed-in client
// sends text messages until each is acknowledged, and takes in pushed messages
// until each is stored. The baseline is the IM session and the fake IM server
// alone: the same messages handed to the session directly, so that only their
// acknowledgements pass the messaging manager (no room, no store, no upload on
// the way out); the two take turns batch by batch, on a quiet machine and
// beside four busy loops. Prints both rates and their ratio against its goal
// at the end, for each (medians of three interleaved repetitions). Received
// live messages each wait 1 ms before they are timed, so the receive rate
// stays under 1,000 messages/s by design.
#include "bench/BusyLoops.h"
#include "bench/InTurns.h"
#include "bench/RatioReporter.h"
#include "core/base/CurlHttpClient.h"
#include "core/client/UserMngr.h"
#include "core/client/tests/ClientTestSupport.h"
#include "core/db/OrvanDataModel.h"
#include "core/im/IMClient.h"
#include "core/im/IMDomain.h"
#include "core/im/IMJid.h"
#include "core/im/IMMsgRecords.h"
#include "core/messaging/IMBusinessMngr.h"
#include "testing/cms/FakeCmsServer.h"
#include "testing/im/FakeImServer.h"
#include "testing/net/TestCa.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdio>
#include <memory>
#include <string>
#include <thread>

using ovtest::FakeImServer;

namespace {

constexpr int kBatch = 100;
constexpr uint32_t kPeer = 20001;

struct Session {
    Session()
    {
        CurlHttpClient::SetCaFile(ca.caCertPath());
        FakeImServer::Options options;
        options.domain = IMDomain::Service();
        options.cert = std::make_shared<ovtest::TestCa::ServerCert>(ca.server());
        // Keeping a copy of every stanza would slow the server on both sides.
        options.record = false;
        im = std::make_unique<FakeImServer>(options);
        cms = std::make_unique<ovtest::FakeCmsServer>();
        folders = std::make_unique<clienttest::ClientFolders>(cms->url());
        client = std::make_unique<clienttest::RecordingClient>(clienttest::TestPaths());
        if (!client->Init(1, 0, 0))
            return;
        IMClient::Instance()->SetSettings(clienttest::FastImSettings());
        client->SetAccount("13800000000");
        client->SetPassword("secret");
        cms->script(
            11000, 201,
            ovtest::FakeCmsServer::Json(
                R"({"passport":{"uid":10086,"token":"T","expires":1800000000000},"userinfo":{"uid":10086},)"
                R"("provisioninfo":{"allocations":[{"expiration":0,"host":"127.0.0.1","port":)" +
                std::to_string(im->port()) +
                R"(,"protocal":"xmpp","resource_type":"com.orvan.resource.im"}]}})"));
        client->UsrMngr()->LoginByPassword();
        ready = client->waitFor(OrvanEvent::LOGIN_RESULT, 1, 10000) &&
                client->events(OrvanEvent::LOGIN_RESULT)[0]->IsOK();
        if (!ready)
            std::fprintf(stderr, "login error %d\n",
                         client->count(OrvanEvent::LOGIN_RESULT)
                             ? client->events(OrvanEvent::LOGIN_RESULT)[0]->ErrorCode()
                             : -1);
        for (int i = 0; ready && i < 10000 && client->DataModel()->GetLoginState() != 4; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~Session()
    {
        im.reset();
        IMClient::Instance()->Shutdown();
        IMClient::Instance()->Join();
        client.reset();
    }
    std::string push(int n) const
    {
        const std::string id = "IN-" + std::to_string(n);
        return "<message id='" + id + "' to='" + UidToJid(10086) + "' from='" + UidToJid(kPeer) +
               "/pc' type='chat' mime='text/plain'><body>message " + id +
               "</body><sendername>P</sendername></message>";
    }

    ovtest::TestCa ca;
    std::unique_ptr<FakeImServer> im;
    std::unique_ptr<ovtest::FakeCmsServer> cms;
    std::unique_ptr<clienttest::ClientFolders> folders;
    std::unique_ptr<clienttest::RecordingClient> client;
    bool ready = false;
};

Session* g_session = nullptr;

// One batch of own messages through the whole core, until each is acknowledged.
void CoreBatch(Session& s, const std::string& room)
{
    for (int i = 0; i < kBatch; ++i)
        s.client->IMMngr()->SendTextMsg(room, Orvan::ROOM_TYPE_CHAT, "bench message", {});
}

// The same batch handed to the IM session directly.
void SessionBatch(Session& s, const std::string& room)
{
    for (int i = 0; i < kBatch; ++i) {
        auto* data = new IMTextMsgData();
        data->to = room;
        data->type = "chat";
        data->body = "bench message";
        IMClient::Instance()->Send(s.client->IMMngr(), data, 15000);
    }
}

// Core and session alone take turns batch by batch, so that a faster or
// slower spell of the machine falls on both. With an argument, that many busy
// loops spin beside them (the load of `make test-stress`).
void BM_SendToAck(benchmark::State& state)
{
    const orvanbench::BusyLoops busy(static_cast<int>(state.range(0)));
    Session& s = *g_session;
    const std::string room = UidToJid(kPeer);
    const auto acknowledged = [&](void (*batch)(Session&, const std::string&)) {
        return [&s, &state, &room, batch] {
            s.client->clear();
            batch(s, room);
            if (!s.client->waitFor(OrvanEvent::MSG_SEND_RESULT, kBatch, 30000))
                state.SkipWithError("acknowledgements missing");
        };
    };
    // The context switches and the processor time of the whole process per
    // batch: the hand-offs between threads that a busy machine makes wait, and
    // the work that the busy loops compete with.
    struct Cost {
        long switches = 0;
        double cpuUs = 0;
    };
    Cost core;
    Cost alone;
    const auto counted = [](auto batch, Cost& cost) {
        return [batch, &cost] {
            rusage before{};
            getrusage(RUSAGE_SELF, &before);
            batch();
            rusage after{};
            getrusage(RUSAGE_SELF, &after);
            const auto us = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e6 + t.tv_usec; };
            cost.switches += after.ru_nvcsw - before.ru_nvcsw + after.ru_nivcsw - before.ru_nivcsw;
            cost.cpuUs += us(after.ru_utime) - us(before.ru_utime) + us(after.ru_stime) - us(before.ru_stime);
        };
    };
    orvanbench::TimeInTurns(state, "core", counted(acknowledged(CoreBatch), core), "session",
                            counted(acknowledged(SessionBatch), alone));
    const auto perBatch = [&](double total) { return total / static_cast<double>(state.iterations()); };
    state.counters["core_switches"] = perBatch(static_cast<double>(core.switches));
    state.counters["session_switches"] = perBatch(static_cast<double>(alone.switches));
    state.counters["core_cpu_us"] = perBatch(core.cpuUs);
    state.counters["session_cpu_us"] = perBatch(alone.cpuUs);
    state.SetItemsProcessed(state.iterations() * kBatch * 2);
}

void BM_CoreReceiveToStored(benchmark::State& state)
{
    Session& s = *g_session;
    static int next = 0;
    for (auto _ : state) {
        s.client->clear();
        for (int i = 0; i < kBatch; ++i)
            s.im->inject(s.push(next++));
        if (!s.client->waitFor(OrvanEvent::MSG_UNREAD_COUNT, kBatch, 30000))
            state.SkipWithError("messages missing");
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

constexpr int kBusyLoops = 4;
BENCHMARK(BM_SendToAck)->Arg(0)->Arg(kBusyLoops)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CoreReceiveToStored)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    orvanbench::Initialize(&argc, argv);
    g_session = new Session();
    if (!g_session->ready) {
        std::fprintf(stderr, "the client did not sign in\n");
        delete g_session;
        return 1;
    }
    orvanbench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const int busy : {0, kBusyLoops}) {
        // Microseconds per batch.
        const std::string name = "BM_SendToAck/" + std::to_string(busy) + "/real_time";
        const double core = reporter.counterOf(name, "core_us");
        const double alone = reporter.counterOf(name, "session_us");
        const double timeRatio = reporter.counterOf(name, "ratio");
        if (core <= 0 || alone <= 0 || timeRatio <= 0)
            continue;
        const double ratio = 1 / timeRatio;
        const std::string beside =
            busy ? " beside " + std::to_string(busy) + " busy loops" : std::string(", quiet");
        std::printf(
            "send to ack%s: core %.0f messages/s, session alone %.0f messages/s; %.0f and %.0f context "
            "switches, %.1f and %.1f ms of processor time a batch of %d\n",
            beside.c_str(), kBatch * 1e6 / core, kBatch * 1e6 / alone,
            reporter.counterOf(name, "core_switches"), reporter.counterOf(name, "session_switches"),
            reporter.counterOf(name, "core_cpu_us") / 1000, reporter.counterOf(name, "session_cpu_us") / 1000,
            kBatch);
        std::printf("send to ack%s: core / session alone throughput %.2f (goal at least 0.85) %s\n",
                    beside.c_str(), ratio, ratio >= 0.85 ? "met" : "MISSED");
    }
    delete g_session;
    benchmark::Shutdown();
    return 0;
}
