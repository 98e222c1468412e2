#pragma once

// A signed-in client whose file server (where work and reply images go) is a
// loopback HTTPS server of the test, beside the fixture's work server.
#include "core/client/tests/LwLoginFixture.h"
#include "core/db/tests/StorageTestSupport.h"
#include "testing/TempDir.h"
#include "testing/net/FakeHttpServer.h"

namespace clienttest {

class LwPostFixture : public LwLoginFixture {
protected:
    void SetUp() override
    {
        LwLoginFixture::SetUp();
        files = std::make_unique<ovtest::FakeHttpServer>(ovtest::FakeHttpServer::Tls{ca.server().certPath,
                                                                                      ca.server().keyPath});
        cms.script(11000, 201, loginReply(files->port()));
    }

    // A local file of the test with that content.
    std::string localFile(const std::string& name, const std::string& content)
    {
        const std::string path = local.file(name);
        ovtest::writeFile(path, content);
        return path;
    }
    LwBusiness& lw() { return *client->LwMgr(); }
    // Outbox rows "myworkid|type|status|error|errmsg|ctime", in key order.
    std::vector<std::string> outboxRows()
    {
        return storagetest::RawRows(client->DataModel()->GetLwSwapDBPath(),
                                    "select myworkid, type, status, error, errmsg, ctime from work order by myworkid;");
    }
    // The work text the outbox keeps for a local id.
    Json::Value outboxText(const std::string& myworkid)
    {
        const auto rows = storagetest::RawRows(client->DataModel()->GetLwSwapDBPath(),
                                               "select strval from attributes where attrid=102 and myworkid='" +
                                                   myworkid + "';");
        return rows.size() == 1 ? parse(rows[0]) : Json::Value();
    }

    ovtest::TempDir local;
    std::unique_ptr<ovtest::FakeHttpServer> files;
};

} // namespace clienttest
