#pragma once

#include "testing/TempDir.h"
#include "testing/chat/ChatAccount.h"
#include "testing/net/FakeFileServer.h"

#include <QString>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

class FileMngr;

namespace ovtest {

// File messages in a single chat of a signed-in account: the peer's room, a
// receive folder of each test's own, and a loopback file server that the
// file-transfer manager uses while the test runs (answerers cleared).
class FileChatFixture : public ::testing::Test {
protected:
    // From SetUpTestSuite: signs the account in and makes the peer's room.
    static void signIn(SignedInClient& session, const std::string& number, uint32_t me, uint32_t peer,
                       const std::string& peerName);
    // From TearDownTestSuite.
    static void signOut(SignedInClient& session);
    void SetUp() override;
    void TearDown() override;

    static FileMngr* files();
    // A file message from the peer, stored as the room's newest (later than
    // what earlier tests sent), its row as the incoming message records it,
    // and the file on the file server.
    std::string offered(const std::string& name, const std::string& data);
    // The own file message of a row; the row holds path and status.
    std::string own(const std::string& path, int64_t size, int status);
    QString received(const QString& name) const;

    static ChatAccount account;
    static std::string room;
    static uint32_t me;
    static uint32_t peer;
    TempDir dir;
    FakeFileServer fileServer;
    QString receive;

private:
    std::string storeNewest(uint32_t from, int fileRow);
    static int serial;
};

} // namespace ovtest
