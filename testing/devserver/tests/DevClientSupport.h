#pragma once

#include "core/client/tests/ClientTestSupport.h"
#include "core/messaging/P2PFtInfo.h"
#include "testing/ChildPeer.h"
#include "testing/TempDir.h"
#include "testing/devserver/DevServerProcess.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace devtest {

constexpr int kWaitMs = 15000;
extern const char kPassword[];

// The program started on a fresh state folder; it writes the clients'
// configuration into the program folder made here.
struct ServerRun {
    // arguments: further ones of the program (DevServerProcess).
    explicit ServerRun(std::vector<std::string> arguments = {});
    // The program's log so far.
    std::string log() const;

    ovtest::TempDir state;
    clienttest::ClientFolders folders{"unset"};
    const std::string config;
    ovtest::DevServerProcess server;
};

// In the child process that ovtest::ChildPeer started with var set: plays the
// peer's part with run and ends the process; returns at once in the parent.
void PlayPeerInChild(const char* var, int (*run)(ovtest::LineChannel& parent));

// 李娜 (13800000002) as the peer of a test: her program folder and client.
struct Peer {
    std::unique_ptr<clienttest::ClientFolders> folders;
    std::unique_ptr<clienttest::RecordingClient> client;
};
// The peer's first step: takes the parent's "setup <configuration file>", starts a
// client (StartClient) on that configuration, with onEvent (when set) seeing
// each event first, and signs in. 0, or the exit code of a peer that could not
// (the parent is told "fail sign-in").
int StartPeer(ovtest::LineChannel& parent, int replyWaitMs, Peer& peer,
              std::function<void(const OrvanEvent&)> onEvent = nullptr);

// The peer's part after StartPeer: tells the parent it is ready, then answers
// each line with answer(line) ("fail <line>" when that is empty) until "quit",
// which signs the peer out. 0, or 4 when the parent went quiet first.
int ServePeer(ovtest::LineChannel& parent, Peer& peer,
              const std::function<std::string(const std::string& line)>& answer);

// A client whose IM session checks the certificate against the service domain,
// as the product does; its messages wait replyWaitMs for the server's
// acknowledgement (0: the product's wait).
std::unique_ptr<clienttest::RecordingClient> StartClient(int replyWaitMs = 300);
// The result of one password login (after the earlier ones).
Orvan::ERROR_CODE SignIn(clienttest::RecordingClient& client, const std::string& mobile,
                         const std::string& password);

// The successful login results the client raised so far.
int SuccessfulLogins(clienttest::RecordingClient& client);
// Whether the client stores a message of the room with that text.
bool HoldsText(clienttest::RecordingClient& client, const std::string& room, const std::string& text);
// Sends the text to the room; true once the server took it (the message shows sent).
bool SendTaken(clienttest::RecordingClient& client, const std::string& room, const std::string& text);

// The first direct transfer of that kind (event 35 or 36) of the message (any
// message when empty) that ended (1, 12 or 22) within the wait; a record with
// state 0 when none did.
Orvan::P2PFtInfo DirectEnd(clienttest::RecordingClient& client, int type, const std::string& msgId = "",
                           int timeoutMs = kWaitMs);

} // namespace devtest
