/*
 * The thread that launches a transId and the one that accepts it block in a shared meeting until
 * both have come, then each hands its report callback a link on one end of the same socket pair.
 * The two calls must therefore run on different threads. The endpoints given to either side are
 * kept in public fields for the test to compare, and m_mutex guards the map of pairs.
 */
#pragma once
// Tunnels for tests: the launching and the accepting side of a transfer id
// meet in this object and get the two ends of a socket pair.
#include "core/filetransfer/P2PTunnels.h"
#include "core/filetransfer/tests/P2PStreamLink.h"
#include "testing/TestTime.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>

class LoopbackTunnels : public P2PTunnels {
public:
    explicit LoopbackTunnels(int pathKind = 0) : m_pathKind(pathKind) {}

    std::string createTransId() override
    {
        // Sixteen hex digits and the NUL: the first id is 0000000000000001.
        char id[17];
        std::snprintf(id, sizeof id, "%016X", ++m_serial);
        return id;
    }
    void launch(const std::string& transId, const P2PEndpoint& stun, const LaunchReport& report) override
    {
        stunSeen = stun;
        const P2PEndpoint relay{"127.0.0.1", 3000}, wan{"127.0.0.2", 3001}, lan{"127.0.0.3", 3002};
        report(1, {}, {}, {}, nullptr);
        report(2, relay, wan, lan, nullptr);
        report(3, {}, {}, {}, nullptr);
        std::unique_ptr<P2PStreamLink> link = meet(transId, 0);
        if (!link)
            return report(-4, {}, {}, {}, nullptr);
        // The link is destroyed when this function returns, so the callback must be done with it
        // before it returns.
        report(0, {}, {}, {}, link.get());
    }
    void accept(const std::string& transId, const P2PEndpoint&, const P2PEndpoint& relay,
                const P2PEndpoint& wan, const P2PEndpoint& lan, const AcceptReport& report) override
    {
        relaySeen = relay;
        wanSeen = wan;
        lanSeen = lan;
        report(2, nullptr);
        std::unique_ptr<P2PStreamLink> link = meet(transId, 1);
        if (!link)
            return report(-4, nullptr);
        report(0, link.get());
    }
    void cancel(int, const std::string&) override {}

    P2PEndpoint stunSeen, relaySeen, wanSeen, lanSeen;

private:
    // Both sides of transId wait here for each other (bounded).
    std::unique_ptr<P2PStreamLink> meet(const std::string& transId, int side)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // wait_for gives up the lock, but a map reference stays valid while other ids are
        // inserted.
        Pair& pair = m_pairs[transId];
        if (pair.fds[0] < 0 && socketpair(AF_UNIX, SOCK_STREAM, 0, pair.fds) != 0)
            return nullptr;
        // Side 0 sets bit 1 and side 1 sets bit 2, so 3 means both are here. The entry stays in
        // the map, so an id is good for one meeting.
        pair.arrived |= 1 << side;
        m_changed.notify_all();
        if (!m_changed.wait_for(lock, ovtest::scaled(std::chrono::seconds(30)),
                                [&] { return pair.arrived == 3; }))
            return nullptr;
        return std::unique_ptr<P2PStreamLink>(new P2PStreamLink(pair.fds[side], m_pathKind));
    }
    struct Pair {
        int fds[2] = {-1, -1};
        int arrived = 0;
    };
    int m_pathKind;
    unsigned m_serial = 0;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::map<std::string, Pair> m_pairs;
};
