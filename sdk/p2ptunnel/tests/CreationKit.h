/*
 * Lets tests run tunnel creations entirely on loopback. LoopbackNetworkInfo supplies the LAN
 * address, and Servers pairs a STUN fake with the relay fake it points to. A creation runs with
 * onLaunch or onAccept as callback and a Reports as user1; the test waits on that object from
 * another thread. RelayPeer can take the place of the other side by exchanging raw relay packets,
 * so a test decides each signalling step itself.
 */
#pragma once

#include "P2pTestKit.h"
#include "base/socket/network_info.h"
#include "sdk/p2ptunnel/p2ptunnel.h"
#include "sdk/p2ptunnel/tunnel_creation.h"
#include "testing/TestTime.h"
#include "testing/net/FakeRelayServer.h"
#include "testing/net/FakeStunServer.h"
#include "testing/net/LoopbackAcceptor.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace p2ptest {

using ov::p2ptunnel::endpoint_type;
using ov::p2ptunnel::Tunnel;

// A machine whose one Ethernet adapter has 127.0.0.1: the LAN address the
// creators offer.
class LoopbackNetworkInfo : public kqwf::INetworkInfo {
public:
    // Installs itself for the whole process, so keep one instance at a time and let it outlive the
    // creations that use it.
    LoopbackNetworkInfo() { ov::p2ptunnel::set_network_info(this); }
    ~LoopbackNetworkInfo() override { ov::p2ptunnel::set_network_info(nullptr); }
    bool adapters(std::vector<kqwf::AdapterInfo>& out) override
    {
        kqwf::AdapterInfo a;
        a.name = "test0";
        a.type = kqwf::AdapterInfo::ethernet;
        a.address = "127.0.0.1";
        a.mask = "255.0.0.0";
        a.gateway = "127.0.0.254";
        out.push_back(a);
        return true;
    }
    bool host_name(std::string& out) override
    {
        out = "box";
        return true;
    }
    // Host names never resolve through this object, so tests have to give numeric addresses
    // wherever it is asked.
    bool resolve_ipv4(const std::string&, std::vector<std::string>&) override { return false; }
};

// What a creation reported through its callback.
struct Reports {
    // Guards all the fields below, which the creation's thread writes while the test's thread
    // waits.
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<int> codes;
    endpoint_type turn{}, wan{}, lan{};
    kqwf::SharedPtr<Tunnel> tunnel;

    void add(int code, Tunnel* t)
    {
        std::lock_guard<std::mutex> lock(mutex);
        codes.push_back(code);
        // The tunnel arrives with a use count of 0, so this raises it to 1 and keeps it alive
        // after the callback. It is stored before the waiters wake, so a successful waitFor(0)
        // finds it set.
        if (t)
            tunnel = t; // takes the reference the callback hands over
        changed.notify_all();
    }
    bool waitFor(int code, int seconds = 20)
    {
        std::unique_lock<std::mutex> lock(mutex);
        // Looks through all codes so far, so a code reported before the call counts too; false
        // means the time ran out.
        return changed.wait_for(lock, ovtest::scaled(std::chrono::seconds(seconds)), [&] {
            for (int c : codes)
                if (c == code)
                    return true;
            return false;
        });
    }
    std::vector<int> all()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return codes;
    }
};

inline void onLaunch(const char*, int code, const endpoint_type& turn, const endpoint_type& wan,
                     const endpoint_type& lan, Tunnel* tunnel, void* user1, void*)
{
    Reports* r = static_cast<Reports*>(user1);
    if (code == ov::p2ptunnel::TUNNEL_ADDRESSES_READY) {
        // The inner scope frees the mutex before add locks it again, since std::mutex is not
        // recursive. Storing the endpoints before the code means that whoever waits for code 2
        // finds them filled in.
        std::lock_guard<std::mutex> lock(r->mutex);
        r->turn = turn;
        r->wan = wan;
        r->lan = lan;
    }
    r->add(code, tunnel);
}

inline void onAccept(const char*, int code, Tunnel* tunnel, void* user1, void*)
{
    static_cast<Reports*>(user1)->add(code, tunnel);
}

// A STUN fake that sends clients to a relay fake, both on loopback.
struct Servers {
    ovtest::FakeRelayServer relay;
    ovtest::FakeStunServer stun;
    // The relay's port is known only once that fake exists, so it is passed on here, after both
    // members are built.
    Servers() { stun.setTurn("127.0.0.1", relay.port()); }
    endpoint_type stunEndpoint() const { return endpoint("127.0.0.1", stun.port()); }
};

// Plays one side of a creation straight on the relay connection.
class RelayPeer {
public:
    RelayPeer(int relayPort, int side, const std::string& transid) : m_side(side), m_transid(transid)
    {
        m_fd = ovtest::connectLoopback(relayPort);
        // Ends a blocked read after 20 seconds, so a packet that never comes fails the test
        // instead of hanging it.
        timeval limit{20, 0};
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
    }
    ~RelayPeer()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool registered()
    {
        ovtest::FakeRelayServer::Record answer;
        // Registration is step 1, and the relay must answer with param1 1; a refusal, a closed
        // connection or a time-out gives false.
        return send(1) && read(answer) && answer.param1 == 1;
    }
    bool send(uint16_t step, const std::string& payload = {})
    {
        const std::string bytes = ovtest::relayPacket(step, m_side, m_transid, payload);
        return ovtest::sendAll(m_fd, bytes.data(), bytes.size());
    }
    bool read(ovtest::FakeRelayServer::Record& record)
    {
        unsigned char head[4];
        if (!ovtest::recvAll(m_fd, head, 4))
            return false;
        record.length =
            (uint32_t(head[0]) << 24) | (uint32_t(head[1]) << 16) | (uint32_t(head[2]) << 8) | head[3];
        // 26 is the bare header; the upper bound keeps a garbled length from causing a huge
        // allocation.
        if (record.length < 26 || record.length > 4096)
            return false;
        std::string rest(record.length - 4, '\0');
        if (!ovtest::recvAll(m_fd, &rest[0], rest.size()))
            return false;
        // rest begins at wire byte 4, so each offset is 4 lower than in the packet: param1 at 0,
        // the type at 4, the payload at 22. For a bare header rest has exactly 22 bytes and the
        // payload becomes empty.
        record.param1 = uint16_t((uint8_t(rest[0]) << 8) | uint8_t(rest[1]));
        record.type = static_cast<signed char>(rest[4]);
        record.payload = rest.substr(22);
        return true;
    }

private:
    int m_fd = -1;
    int m_side;
    std::string m_transid;
};

} // namespace p2ptest
