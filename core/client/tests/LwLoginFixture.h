#pragma once

// A client that signs in through the fake management and IM servers and is
// sent to a fake work server, all on loopback with one test CA.
#include "core/client/LwBusiness.h"
#include "core/client/UserMngr.h"
#include "core/client/tests/ClientTestSupport.h"
#include "core/db/OrvanDataModel.h"
#include "core/im/IMDomain.h"
#include "sdk/litework/ilite_work_module.h"
#include "testing/TestTime.h"
#include "testing/cms/FakeCmsServer.h"
#include "testing/im/FakeImServer.h"
#include "testing/net/FakeWorkServer.h"
#include "testing/net/TestCa.h"

#include <memory>
#include <string>

namespace clienttest {

class LwLoginFixture : public ::testing::Test {
protected:
    static constexpr uint32_t kUid = 10086;

    void SetUp() override
    {
        ovtest::FakeImServer::Options options;
        options.domain = IMDomain::Service();
        options.cert = std::make_shared<ovtest::TestCa::ServerCert>(ca.server());
        im = std::make_unique<ovtest::FakeImServer>(options);
        work = std::make_unique<ovtest::FakeWorkServer>(ca.server());
        folders.trustCa(ca.caCertPath());
        client = std::make_unique<RecordingClient>(TestPaths());
        ASSERT_TRUE(client->Init(1, 2, 3));
        IMClient::Instance()->SetSettings(FastImSettings());
        client->SetAccount("13800000000");
        client->SetPassword("secret");
        cms.script(11000, 201, loginReply());
    }
    void TearDown() override
    {
        if (ov::litework::ILiteWorkModule* module = client->GetLiteWorkMdl())
            module->wait_idle();
        client.reset();
        work.reset();
        im.reset();
    }

    // The login's answer; filePort, when given, allocates the file server
    // (where work pictures are uploaded and fetched from) on it.
    ovtest::HttpReply loginReply(int filePort = 0, const std::string& fileProtocol = "https") const
    {
        Json::Value reply(Json::objectValue);
        reply["passport"]["uid"] = kUid;
        reply["passport"]["token"] = "TOKEN-LW";
        reply["passport"]["expires"] = Json::UInt64(1800000000000ULL);
        reply["userinfo"]["uid"] = kUid;
        reply["userinfo"]["realname"] = "Me";
        Json::Value& servers = reply["provisioninfo"]["allocations"];
        servers.append(ovtest::FakeCmsServer::Allocation("im", im->port(), "xmpp"));
        servers.append(ovtest::FakeCmsServer::Allocation("litework", work->port(), "https"));
        if (filePort)
            servers.append(ovtest::FakeCmsServer::Allocation("file.https", filePort, fileProtocol));
        Json::StreamWriterBuilder builder;
        builder["indentation"] = "";
        return ovtest::FakeCmsServer::Json(Json::writeString(builder, reply));
    }
    // Signs in and waits until the work-item initialisation has run: its
    // three pulls reached the work server and the resend it queued ended.
    void login()
    {
        client->UsrMngr()->LoginByPassword();
        ASSERT_TRUE(client->waitFor(OrvanEvent::LOGIN_RESULT, 1, 20000));
        ASSERT_EQ(client->events(OrvanEvent::LOGIN_RESULT)[0]->ErrorCode(), Orvan::OK);
        LwBusiness* lw = client->LwMgr();
        ASSERT_TRUE(waitUntil([lw] { return lw->hasInited() || lw->initFailed(); }));
        ASSERT_TRUE(lw->hasInited());
        ASSERT_TRUE(waitUntil([this] {
            size_t pulls = 0;
            for (const auto& r : work->requests())
                pulls += r.action == "work.pull" ? 1 : 0;
            return pulls >= 3;
        }));
        ASSERT_TRUE(DrainPool());
    }
    static bool waitUntil(const std::function<bool()>& done, int ms = 20000)
    {
        return ovtest::eventually(done, ms);
    }
    // The requests of one action the work server received, in order.
    std::vector<ovtest::FakeWorkServer::Request> requestsOf(const std::string& action) const
    {
        std::vector<ovtest::FakeWorkServer::Request> out;
        for (const auto& r : work->requests()) {
            if (r.action == action)
                out.push_back(r);
        }
        return out;
    }
    static Json::Value parse(const std::string& text)
    {
        Json::Value root;
        Json::CharReaderBuilder builder;
        std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        std::string errors;
        reader->parse(text.data(), text.data() + text.size(), &root, &errors);
        return root;
    }
    // A message of the IM service to the signed-in user.
    std::string toMe(const std::string& id, const std::string& from, const std::string& type,
                     const std::string& inner) const
    {
        return "<message id='" + id + "' to='" + std::to_string(kUid) + "@" + IMDomain::Service() + "' from='" +
               from + "' type='" + type + "'>" + inner + "</message>";
    }

    ovtest::TestCa ca;
    ovtest::FakeCmsServer cms;
    ClientFolders folders{cms.url()};
    std::unique_ptr<ovtest::FakeImServer> im;
    std::unique_ptr<ovtest::FakeWorkServer> work;
    std::unique_ptr<RecordingClient> client;
};

} // namespace clienttest
