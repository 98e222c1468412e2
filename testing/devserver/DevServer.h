#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace ovtest {
class FakeCmsServer;
class FakeImServer;
} // namespace ovtest

namespace devserver {

// The whole development stack in one process: a CA, the management, IM, work,
// work chat and file servers (pictures over HTTPS, offline files over HTTP) and
// the organisation web pages (DevWeb) on
// 127.0.0.1, and their seeded state. The state folder keeps what a restart
// needs, so that the clients of a server that stopped (or was killed) find it
// again: the ports ("ports.json"; new ones from the system at the first run),
// the CA ("ca.pem" and its key), users with their passports, friends and friend
// requests ("directory.json"), rooms with read marks and alert settings
// ("rooms.json"), the messages kept for users ("im/"), picture uploads
// ("files/") and offline files ("offline-files/"). The organisations (the
// seeded one and those founded on the web pages) and the work server's items
// live in memory for one run.
class DevServer {
public:
    struct Options {
        std::string stateDir;
        std::string configPath; // when set, the client's app.cfg is written there
        bool recordIm = false;  // the IM server keeps what it receives (tests)
        bool seedWorks = true;  // the work server starts with the seeded templates and works
        bool hostile = false;   // the seed with other people's hostile texts (HostileSeed)
        int largeMembers = 0;   // a company of that many people more (the large seed)
        int largeMessages = 0;  // that many messages of history in its rooms
        std::string offerUpdate{};  // a patch archive or install package to offer (DevUpdate)
        std::string offerVersion{}; // its version, "N.N.N"
        // The direct-transfer relay's read time-out (ms; 0: 30 s). A
        // registered connection outlives it while it waits for its partner,
        // and the log says so each time it has passed.
        int relayReadMs = 0;
    };

    // Starts everything; throws std::runtime_error when it cannot.
    explicit DevServer(const Options& options);
    ~DevServer();

    std::string cmsUrl() const;
    // The organisation web pages' server, "http://127.0.0.1:<port>".
    std::string webUrl() const;
    int imPort() const;
    // The address server of direct transfers (it names the relay server).
    int stunPort() const;
    int filePort() const;
    int workPort() const;
    std::string caFile() const;
    void stop();

    // Seeding for tests, as the other users' clients would do it: a friend
    // request waiting for `to` (pushed when `to` signs in), and a member's
    // invitation of `to` into a group (announced at once). 0, or the refusal.
    void requestFriend(uint32_t from, uint32_t to, const std::string& reason);
    int inviteToGroup(uint32_t from, uint32_t to, uint32_t grpid);
    // The group's waiting invitations are withdrawn, unannounced: an answer
    // to one is refused as invalid.
    void withdrawInvites(uint32_t grpid);

    // The next management request of that type and subtype fails (HTTP 500).
    void failNextCms(int type, int subtype);
    // The next upload to the file server fails (HTTP 500).
    void failNextUpload();

    // The servers themselves, for tests that look at what they received.
    ovtest::FakeImServer& im();
    ovtest::FakeCmsServer& cms();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// Writes the client configuration at path: cms_url, web_url and tls_ca_file
// set, the certificate checks on; the other keys of an existing file are kept.
void WriteClientConfig(const std::string& path, const std::string& cmsUrl, const std::string& caFile,
                       const std::string& webUrl);

} // namespace devserver
