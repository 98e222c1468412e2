/*
 * Runs a recording client against a fake CMS server, so that tests can drive its user manager and
 * check what reaches its user database. SetUp starts the client, selects the account and then
 * fetches the raw pointers that tests work with. The static helpers shape replies and notices, and
 * TearDown ends the client while both servers and the folders still exist.
 */
#pragma once

#include "core/client/UserMngr.h"
#include "core/client/tests/ClientTestSupport.h"
#include "core/db/OrvanDataModel.h"
#include "core/db/UserDB.h"
#include "core/im/IMDomain.h"
#include "core/im/IMJid.h"
#include "testing/cms/FakeCmsServer.h"
#include "testing/net/FakeHttpServer.h"

#include <memory>
#include <string>

namespace clienttest {

// A started client with an account selected, its user manager and user
// database, and a web server for avatars.
class UserMngrFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        client = std::make_unique<RecordingClient>(TestPaths());
        // A failed ASSERT leaves SetUp and skips the test body, but gtest still calls TearDown.
        ASSERT_TRUE(client->Init(1, 2, 3));
        IMClient::Instance()->SetSettings(FastImSettings());
        client->SetAccount(kAccount);
        users = client->UsrMngr();
        db = &client->DataModel()->GetUserDB();
        ASSERT_NE(users, nullptr);
        ASSERT_NE(db, nullptr);
        CMSData::passport_t passport;
        passport.uid = kMyUid;
        passport.token = "TOKEN";
        client->DataModel()->SetCurrentUser(passport);
    }
    void TearDown() override
    {
        client->DataModel()->SetLoginState(0);
        // From here users and db dangle, as both were obtained through the client.
        client.reset();
    }
    void setLoggedIn() { client->DataModel()->SetLoginState(4); }
    std::string avatarUrl(uint32_t uid) const { return web.url("/avatar/" + std::to_string(uid) + ".png"); }
    std::string photoPath(uint32_t uid) { return client->DataModel()->GetUserPhotoPath(uid); }
    // Appends to the list already stored and writes the whole list back, so earlier friends
    // survive. A repeated uid is not merged here.
    void storeFriend(uint32_t uid, const std::string& name, const std::string& signature,
                     const std::string& url)
    {
        Orvan::FriendInfo info;
        info.uid = uid;
        info.name = name;
        info.signature = signature;
        info.photourl = url;
        std::vector<Orvan::FriendInfo> list = db->GetFriendList();
        list.push_back(info);
        db->SaveFriendList(list);
        db->UpdateFriendsInfo(list);
    }
    // Fills the common fields of a reply ("iq") or a service notice ("message").
    template <typename T> static void asReply(T& data, int code = 0)
    {
        data.name = "iq";
        data.errorCode = code;
        data.from = IMDomain::Profile();
    }
    template <typename T> static void asNotice(T& data, const std::string& from = IMDomain::Profile())
    {
        data.name = "message";
        data.from = from;
    }

    static constexpr const char* kAccount = "13800000000";
    static constexpr uint32_t kMyUid = 42;

    ovtest::FakeCmsServer cms;
    // Must stay declared after cms, whose URL its initializer reads.
    ClientFolders folders{cms.url()};
    ovtest::FakeHttpServer web;
    std::unique_ptr<RecordingClient> client;
    UserMngr* users = nullptr;
    UserDB* db = nullptr;
};

} // namespace clienttest
