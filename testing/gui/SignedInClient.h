#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace ovtest {

class FakeCmsServer;
class FakeHttpServer;
class FakeImServer;
class FakeWorkServer;
class TestCa;

// The GUI's core client (QtOrvanClient) for a whole test program, started as
// the program starts it: a temporary HOME (so a fresh documents folder), a
// program folder whose config/app.cfg names a loopback management server and
// the test CA, the template databases, and a loopback IM server with TLS.
// Accounts sign in through the client's own password login, as the login
// window does. One per test file, registered before the tests run:
//   SignedInClient* const session = SignedInClient::install();
class SignedInClient : public ::testing::Environment {
public:
    struct Options {
        // app.cfg's "web_url", the organisation web server, asked for when the
        // client starts (a server made on first use is made only where its file runs).
        std::function<std::string()> webUrl;
        bool route = false;  // the IM server routes and keeps messages (deliver())
        int sdkLogLevel = 0; // app.cfg's "sdk_loglevel": the core's log files, 0 none
    };
    // Set up only where the calling test file runs (ovtest::addEnvironment).
    static SignedInClient* install(const std::string& webUrl = std::string(),
                                   const char* file = __builtin_FILE());
    static SignedInClient* install(std::function<std::string()> webUrl, const char* file = __builtin_FILE());
    static SignedInClient* install(const Options& options, const char* file = __builtin_FILE());
    ~SignedInClient() override;

    void SetUp() override;
    void TearDown() override;

    // Signs the account in with that user id and name and waits for the
    // login result; true for success. A fresh account keeps tests apart.
    bool signIn(const std::string& account, uint32_t uid, const std::string& name);
    // Makes the management server accept the next password logins as this
    // user and send the client to the IM server (what signIn scripts first).
    void scriptLogin(uint32_t uid, const std::string& name);
    // Logs the core out without keeping the account.
    void signOut();
    // The passport token of the next logins ("TOKEN" unless set).
    void setLoginToken(const std::string& token);

    FakeCmsServer& cms();
    FakeImServer& im();
    // The file server of the login's allocation (HTTPS with the test CA):
    // picture uploads such as the own photo's.
    FakeHttpServer& files();
    // The work server of the login's allocation (HTTPS with the test CA); an
    // action without a script is answered 404.
    FakeWorkServer& work();
    // The CA the client trusts, for further loopback servers (a chat server).
    TestCa& ca();
    // HOME; the documents folder is its "Documents".
    std::string home() const;

private:
    explicit SignedInClient(const Options& options);
    void startSessionServers();
    void startAgain();

    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace ovtest
