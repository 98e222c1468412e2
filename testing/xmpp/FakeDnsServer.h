#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ovtest {

// A UDP name server on 127.0.0.1 (port chosen by the system) that answers each
// query with what the responder returns (nothing: silent). What the optional
// impostor returns goes first, sent from another port, as a forger would.
class FakeDnsServer {
public:
    using Responder = std::function<std::vector<std::string>(const std::string& query)>;

    struct Srv {
        uint16_t priority, weight, port;
        std::string target;
    };

    explicit FakeDnsServer(Responder responder, Responder impostor = nullptr);
    ~FakeDnsServer();
    FakeDnsServer(const FakeDnsServer&) = delete;
    FakeDnsServer& operator=(const FakeDnsServer&) = delete;

    unsigned short port() const { return m_port; }
    std::vector<std::string> queries() const;

    // A name in DNS wire form.
    static std::string encodeName(const std::string& name);
    // An answer to a query: its id and question echoed, then the SRV records
    // (names compressed as a pointer to the question), with a response code.
    static std::string srvAnswer(const std::string& query, const std::vector<Srv>& records, int rcode = 0);

private:
    void run();
    Responder m_responder;
    Responder m_impostor;
    int m_fd = -1;
    int m_impostorFd = -1;
    unsigned short m_port = 0;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;
    std::vector<std::string> m_queries;
    std::thread m_thread;
};

} // namespace ovtest
