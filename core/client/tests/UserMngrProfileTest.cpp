/*
 * Checks how the user manager keeps profiles, names, avatars, presence and the password in step
 * between the servers, the local database and the event listeners. Calls to the management server
 * go to a scripted fake and avatar transfers to a fake web server, while IM answers and notices
 * are built as data records and handed straight to HandleIMData, so no IM session is needed. The
 * tests then read back stored rows, picture files, received requests and the exact sequence of
 * raised events. Tests that fetch an avatar call setLoggedIn first, because photo paths are empty
 * while logged out.
 */
#include "core/client/UserInfoUpdateEvent.h"
#include "core/client/UserNameChangedEvent.h"
#include "core/client/UserPhotoUpdateEvent.h"
#include "core/client/UserStatusEvent.h"
#include "core/client/tests/LogCapture.h"
#include "core/client/tests/UserMngrTestSupport.h"
#include "core/im/IMUserRecords.h"

namespace user_mngr_profile_test {
namespace {

using namespace clienttest;
using ovtest::FakeCmsServer;

namespace {

class UserMngrProfileTest : public UserMngrFixture {
protected:
    void SetUp() override
    {
        UserMngrFixture::SetUp();
        ovtest::HttpReply png;
        png.body = "PNG";
        // Each avatar download that a test does not script itself yields the bytes PNG, which can
        // be told from the OLD and JPEGDATA that tests write to disk themselves.
        web.setDefaultReply(png);
    }
    // Saves a filled row and returns an equal copy. A test edits the copy and passes it to
    // UpdateMyUserInfo, so the difference from the row is exactly the fields it edited.
    Orvan::UserInfo storedUser(uint32_t uid)
    {
        Orvan::UserInfo info;
        info.uid = uid;
        info.mobile = "13900000000";
        info.name = "Ann";
        info.sex = 1;
        info.birthday = "2000-01-01";
        info.email = "ann@example.org";
        info.telephone = "010";
        info.hobby = "chess";
        info.remark = "r";
        info.signature = "sig";
        info.photourl = avatarUrl(uid);
        db->SaveUserInfo(info);
        return info;
    }
};

TEST_F(UserMngrProfileTest, unchangedProfileSendsNothing)
{
    const Orvan::UserInfo info = storedUser(kMyUid);
    EXPECT_EQ(users->UpdateMyUserInfo(info), Orvan::OK);
    EXPECT_TRUE(cms.requestsOf(11000, 512).empty());
}

TEST_F(UserMngrProfileTest, onlyTheChangedFieldIsSent)
{
    Orvan::UserInfo info = storedUser(kMyUid);
    info.sex = 2;
    // The profile update does not carry the signature. Although two fields differ from the row,
    // the member names checked below must be sex alone.
    info.signature = "never sent";
    EXPECT_EQ(users->UpdateMyUserInfo(info), Orvan::OK);
    const auto sent = cms.requestsOf(11000, 512);
    ASSERT_EQ(sent.size(), 1u);
    const Json::Value& fields = sent[0]["rawdata"]["userinfo"];
    EXPECT_EQ(fields.getMemberNames(), std::vector<std::string>{"sex"});
    EXPECT_EQ(client->count(OrvanEvent::USER_NAME_CHANGED), 0u);
    Orvan::UserInfo stored;
    ASSERT_TRUE(users->GetUserInfo(kMyUid, stored, false));
    EXPECT_EQ(stored.sex, 2);
}

TEST_F(UserMngrProfileTest, renameIsStoredAndRaisesNameChanged)
{
    Orvan::UserInfo info = storedUser(kMyUid);
    info.name = "Anna";
    EXPECT_EQ(users->UpdateMyUserInfo(info), Orvan::OK);
    const auto sent = cms.requestsOf(11000, 512);
    ASSERT_EQ(sent.size(), 1u);
    // The name travels as realname in the request, not under the name of the struct's field.
    EXPECT_EQ(sent[0]["rawdata"]["userinfo"]["realname"].asString(), "Anna");
    const auto events = client->events<UserNameChangedEvent>(OrvanEvent::USER_NAME_CHANGED);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]->uid, kMyUid);
    EXPECT_EQ(events[0]->name, "Anna");
}

TEST_F(UserMngrProfileTest, refusedUpdateReturnsMappedErrorAndKeepsTheRow)
{
    Orvan::UserInfo info = storedUser(kMyUid);
    // The updates above succeed with nothing scripted for 512, so a refusal has to be scripted
    // here.
    cms.script(11000, 512, FakeCmsServer::Refusal(-5, "passport invalid"));
    info.email = "new@example.org";
    EXPECT_EQ(users->UpdateMyUserInfo(info), Orvan::CMS_PASSPORT_INVALID);
    Orvan::UserInfo stored;
    ASSERT_TRUE(users->GetUserInfo(kMyUid, stored, false));
    // The row may be written only once the server has accepted the change; otherwise a refused
    // address would stay in the local profile.
    EXPECT_EQ(stored.email, "ann@example.org");
}

TEST_F(UserMngrProfileTest, profileFromManagementServerKeepsSignatureAndPhoto)
{
    storedUser(7);
    // The answer holds neither signature nor photo URL, so those two must survive from the stored
    // row. It also uses its own names: telphone fills telephone and fav fills hobby.
    cms.script(11000, 511,
               FakeCmsServer::Json(R"({"userinfo":{"uid":7,"realname":"Anne","sex":2,"telphone":"020",)"
                                   R"("email":"e","birthday":"b","fav":"f","remark":"m","mobile":"139"}})"));
    Orvan::UserInfo info;
    ASSERT_EQ(users->GetUserInfoFromCMS(7, info), Orvan::OK);
    EXPECT_EQ(info.name, "Anne");
    EXPECT_EQ(info.telephone, "020");
    EXPECT_EQ(info.hobby, "f");
    EXPECT_EQ(info.signature, "sig");
    EXPECT_EQ(info.photourl, avatarUrl(7));
    EXPECT_EQ(users->GetUserNameFromDB(7), "Anne");
    EXPECT_EQ(users->GetUserInfoFromCMS(0, info), Orvan::CMS_PARAMETER_ERR);
}

TEST_F(UserMngrProfileTest, uidByMobileComesFromTheDatabaseFirst)
{
    storedUser(7);
    uint32_t uid = 0;
    EXPECT_EQ(users->GetUidByMobile("13900000000", uid), Orvan::OK);
    EXPECT_EQ(uid, 7u);
    EXPECT_TRUE(cms.requestsOf(11000, 602).empty());
    // The second number is not in the database, so this lookup does reach the server. The failure
    // must also overwrite the 7 left in uid by the first lookup with 0, lest a caller go on with
    // the wrong user.
    cms.script(11000, 602, FakeCmsServer::Refusal(-21001, "no user"));
    EXPECT_EQ(users->GetUidByMobile("13700000000", uid), Orvan::CMS_MOBILE_NOT_USER);
    EXPECT_EQ(uid, 0u);
}

TEST_F(UserMngrProfileTest, passwordResetSendsTheTripleDigest)
{
    EXPECT_EQ(users->ResetPassword("secret"), Orvan::OK);
    const auto sent = cms.requestsOf(11000, 202);
    ASSERT_EQ(sent.size(), 1u);
    // The same value that a password login sends for the same password, so the new password and
    // later logins agree at the server.
    EXPECT_EQ(sent[0]["rawdata"]["passwd"].asString(), "d1d5bf5cb40c74fe21555a94e25a7fad");
}

// One reset and what must be held afterwards: password is what the client keeps in memory,
// remembered what the account row keeps. They differ when the user did not ask for the password to
// be remembered.
struct PasswordResetCase {
    const char* name;
    bool refused;
    int option; // bit 0: the password is remembered
    const char* password;
    const char* remembered;
};

class PasswordResetTest : public UserMngrProfileTest,
                          public ::testing::WithParamInterface<PasswordResetCase> {};

// The client keeps the password it signed in with; after a reset it must hold
// the new one, or a second change and every later login would use the old.
TEST_P(PasswordResetTest, aChangedPasswordReplacesTheOneInUseAndARememberedOne)
{
    const PasswordResetCase& c = GetParam();
    Orvan::AccountInfo row;
    row.uid = kMyUid;
    row.mobile = kAccount;
    // The row starts out consistent with the option: 3 & 1 is 1, so the old password is stored,
    // while 0 & 1 is 0 and the field stays empty.
    row.password = (c.option & 1) ? "orvan123" : "";
    row.option = c.option;
    ASSERT_TRUE(client->DataModel()->GetAppDB().SaveAccount(row));
    client->SetPassword("orvan123");
    client->SetLoginOption(c.option);
    if (c.refused)
        cms.script(11000, 202, FakeCmsServer::Refusal(-5, "passport invalid"));

    // Compares two truth values, so one line serves both outcomes: a refused reset must not return
    // OK, and an accepted one must.
    EXPECT_EQ(users->ResetPassword("secret99") == Orvan::OK, !c.refused);
    EXPECT_EQ(client->GetPassword(), c.password);
    Orvan::AccountInfo stored;
    ASSERT_TRUE(client->GetAccountInfo(kAccount, stored));
    // In the notRemembered case the client switches to the new password, but the row must stay
    // without one, or the reset would write to disk a password the user chose not to keep there.
    EXPECT_EQ(stored.password, c.remembered);
    EXPECT_EQ(stored.option, c.option);
}

INSTANTIATE_TEST_SUITE_P(UserMngrProfileTest, PasswordResetTest,
                         ::testing::Values(PasswordResetCase{"remembered", false, 3, "secret99", "secret99"},
                                           PasswordResetCase{"notRemembered", false, 0, "secret99", ""},
                                           PasswordResetCase{"refused", true, 3, "orvan123", "orvan123"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UserMngrProfileTest, profileReplyStoresFetchesTheAvatarAgainAndRaisesInfoThenPhoto)
{
    setLoggedIn();
    // A picture is already on disk, and a full profile reply must still fetch it again. The batch
    // reply tested further down leaves an existing picture alone.
    ovtest::writeFile(photoPath(7), "OLD");
    IMGetUserInfoData data;
    asReply(data);
    data.uid = 7;
    data.profile.uid = 7;
    data.profile.name = "Ann";
    data.profile.fav = "go";
    data.profile.avatar = avatarUrl(7);
    users->HandleIMData(&data);
    ASSERT_TRUE(client->waitFor(OrvanEvent::USER_PHOTO_UPDATE));
    // The whole sequence is compared: the profile is announced first, and the photo event follows
    // when the download is done, at which point the new file can be read.
    EXPECT_EQ(client->types(),
              (std::vector<int>{OrvanEvent::USER_INFO_UPDATE, OrvanEvent::USER_PHOTO_UPDATE}));
    EXPECT_EQ(client->events<UserInfoUpdateEvent>(OrvanEvent::USER_INFO_UPDATE)[0]->info.hobby, "go");
    EXPECT_EQ(ovtest::readFile(photoPath(7)), "PNG");
    EXPECT_EQ(client->events(OrvanEvent::USER_PHOTO_UPDATE)[0]->ErrorCode(), Orvan::OK);
}

TEST_F(UserMngrProfileTest, failedDownloadRaisesPhotoEventWithMappedErrorAndLeavesNoFile)
{
    setLoggedIn();
    ovtest::HttpReply missing;
    missing.status = 404;
    missing.reason = "Not Found";
    web.setDefaultReply(missing);
    users->DownloadUserPhoto(7, avatarUrl(7));
    ASSERT_TRUE(client->waitFor(OrvanEvent::USER_PHOTO_UPDATE));
    EXPECT_EQ(client->events(OrvanEvent::USER_PHOTO_UPDATE)[0]->ErrorCode(), Orvan::REQUEST_ERR);
    // The body of an error answer must not end up on disk as if it were the picture.
    EXPECT_FALSE(ovtest::fileExists(photoPath(7)));
}

TEST_F(UserMngrProfileTest, avatarUrlsOtherThanWebOnesAreNotFetched)
{
    setLoggedIn();
    users->DownloadUserPhoto(7, "file:///etc/passwd");
    users->DownloadUserPhoto(7, "ftp://127.0.0.1/a.png");
    // This valid download gives the test something to wait for. The single event, for user 8, then
    // shows that the two refused URLs raised none.
    users->DownloadUserPhoto(8, avatarUrl(8));
    ASSERT_TRUE(client->waitFor(OrvanEvent::USER_PHOTO_UPDATE));
    const auto events = client->events<UserPhotoUpdateEvent>(OrvanEvent::USER_PHOTO_UPDATE);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]->uid, 8u);
    EXPECT_FALSE(ovtest::fileExists(photoPath(7)));
}

TEST_F(UserMngrProfileTest, batchReplyForUnknownUserStoresMaskedMobile)
{
    setLoggedIn();
    IMGetUserInfoBatData data;
    asReply(data);
    // A batch item brings no mobile number and user 9 has no row yet, so the new row gets
    // asterisks in its place.
    data.items.push_back(IMBatUserItem{UidToJid(9), "Cid", avatarUrl(9), "s"});
    users->HandleIMData(&data);
    ASSERT_TRUE(client->waitFor(OrvanEvent::USER_PHOTO_UPDATE));
    Orvan::UserInfo info;
    ASSERT_TRUE(users->GetUserInfo(9, info, false));
    EXPECT_EQ(info.mobile, "***********");
    EXPECT_EQ(info.name, "Cid");
    EXPECT_EQ(info.signature, "s");
}

TEST_F(UserMngrProfileTest, batchReplyWithNewUrlForExistingAvatarStoresItWithoutDownload)
{
    setLoggedIn();
    storedUser(7);
    ovtest::writeFile(photoPath(7), "OLD");
    IMGetUserInfoBatData data;
    asReply(data);
    // The URL differs from the stored one, yet a picture for user 7 exists on disk. The new URL is
    // saved, nothing is downloaded, and the known mobile number must not be replaced by the mask.
    data.items.push_back(IMBatUserItem{UidToJid(7), "Ann", avatarUrl(70), "sig"});
    users->HandleIMData(&data);
    Orvan::UserInfo info;
    ASSERT_TRUE(users->GetUserInfo(7, info, false));
    EXPECT_EQ(info.photourl, avatarUrl(70));
    EXPECT_EQ(info.mobile, "13900000000");
    EXPECT_EQ(web.requests().size(), 0u);
    EXPECT_EQ(ovtest::readFile(photoPath(7)), "OLD");
}

// The terminals in a presence reply and the two flags they must produce. A terminal counts only
// when it is available: with pc available and the and terminal away, the result is pc true and
// phone false.
struct PresenceCase {
    const char* name;
    std::vector<std::pair<const char*, const char*>> items;
    bool pc;
    bool phone;
};

class UserMngrPresenceTest : public UserMngrProfileTest,
                             public ::testing::WithParamInterface<PresenceCase> {};

TEST_P(UserMngrPresenceTest, presenceReplyTellsPcAndPhone)
{
    IMGetUserStatusData data;
    asReply(data);
    data.uid = 7;
    for (const auto& [terminal, presence] : GetParam().items) {
        IMUserStatusItem item;
        item.terminal = terminal;
        item.presence = presence;
        data.items.push_back(item);
    }
    users->HandleIMData(&data);
    // Read without a wait, so the event must have been raised before HandleIMData returned.
    const auto events = client->events<UserStatusEvent>(OrvanEvent::USER_STATUS);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]->uid, 7u);
    EXPECT_EQ(events[0]->pc, GetParam().pc);
    EXPECT_EQ(events[0]->phone, GetParam().phone);
}

// ios and wp both count as a phone, while web sets neither flag. An empty reply still raises an
// event, with both flags false.
INSTANTIATE_TEST_SUITE_P(Items, UserMngrPresenceTest,
                         ::testing::Values(
                             PresenceCase{
                                 "pcAvailablePhoneAway", {{"pc", "available"}, {"and", "away"}}, true, false},
                             PresenceCase{"iosAvailable", {{"ios", "available"}}, false, true},
                             PresenceCase{"windowsPhoneAvailable", {{"wp", "available"}}, false, true},
                             PresenceCase{"nothing", {}, false, false},
                             PresenceCase{"webTerminal", {{"web", "available"}}, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UserMngrProfileTest, failedPresenceReplyRaisesNothing)
{
    IMGetUserStatusData data;
    asReply(data, 404);
    users->HandleIMData(&data);
    EXPECT_TRUE(client->types().empty());
}

TEST_F(UserMngrProfileTest, ownSignatureAndAvatarReplyRaiseTheirResults)
{
    IMSetUserInfoData data;
    asReply(data);
    data.values["signature"] = "s";
    data.values["avatar"] = "http://a";
    users->HandleIMData(&data);
    // One reply carrying both values raises two results, the signature's before the photo's.
    EXPECT_EQ(client->types(),
              (std::vector<int>{OrvanEvent::SET_SIGNATURE_RESULT, OrvanEvent::SET_PHOTO_RESULT}));
}

TEST_F(UserMngrProfileTest, aRefusedOrTimedOutOwnChangeIsReportedWithItsError)
{
    IMSetUserInfoData refused;
    asReply(refused, 403);
    refused.values["signature"] = "s";
    users->HandleIMData(&refused);
    IMSetUserInfoData timedOut; // a request the session failed: never parsed, name as built
    timedOut.errorCode = -1;
    timedOut.values["avatar"] = "http://a";
    users->HandleIMData(&timedOut);
    auto signature = client->events(OrvanEvent::SET_SIGNATURE_RESULT);
    auto photo = client->events(OrvanEvent::SET_PHOTO_RESULT);
    ASSERT_EQ(signature.size(), 1u);
    ASSERT_EQ(photo.size(), 1u);
    EXPECT_EQ(signature[0]->ErrorCode(), Orvan::IM_FORBIDDEN);
    EXPECT_EQ(photo[0]->ErrorCode(), Orvan::IM_SERVER_TIMEOUT);

    storeFriend(7, "Ann", "hi", "");
    // A failed notice about a friend is no answer to a change of one's own. It must add nothing,
    // so the total stays at the two results raised above.
    IMSetUserInfoData failedNotice;
    asNotice(failedNotice);
    failedNotice.errorCode = 500;
    failedNotice.values["jid"] = UidToJid(7);
    failedNotice.values["signature"] = "x";
    users->HandleIMData(&failedNotice);
    EXPECT_EQ(client->types().size(), 2u);
}

TEST_F(UserMngrProfileTest, friendNoticeRepeatingTheNameRaisesNothingButStoresTheFriend)
{
    storeFriend(7, "Ann", "hi", "");
    IMSetUserInfoData data;
    asNotice(data);
    data.values["jid"] = UidToJid(7);
    // The name equals the stored one, so there is no change to report. The second notice changes
    // name and signature together and raises one event for each, the name first.
    data.values["name"] = "Ann";
    users->HandleIMData(&data);
    EXPECT_TRUE(client->types().empty());
    IMSetUserInfoData changed;
    asNotice(changed);
    changed.values["jid"] = UidToJid(7);
    changed.values["name"] = "Anna";
    changed.values["signature"] = "new";
    users->HandleIMData(&changed);
    EXPECT_EQ(client->types(),
              (std::vector<int>{OrvanEvent::USER_NAME_CHANGED, OrvanEvent::FRIEND_SIGNATURE_CHANGED}));
    Orvan::FriendInfo info;
    ASSERT_TRUE(db->GetFriend(7, info));
    EXPECT_EQ(info.name, "Anna");
    EXPECT_EQ(info.signature, "new");
}

TEST_F(UserMngrProfileTest, profileNoticesFromUsersOrAboutStrangersAreIgnored)
{
    storeFriend(7, "Ann", "hi", "");
    IMSetUserInfoData forged;
    // The notice concerns a real friend but comes from user 8 instead of the default sender.
    // Accepting it would let one user rename another.
    asNotice(forged, UidToJid(8));
    forged.values["jid"] = UidToJid(7);
    forged.values["name"] = "Mallory";
    users->HandleIMData(&forged);
    // Here the sender is the usual one, but user 9 is not a friend, so no row may be created for
    // the name.
    IMSetUserInfoData stranger;
    asNotice(stranger);
    stranger.values["jid"] = UidToJid(9);
    stranger.values["name"] = "Zed";
    users->HandleIMData(&stranger);
    EXPECT_TRUE(client->types().empty());
    EXPECT_EQ(users->GetUserNameFromDB(7), "Ann");
    EXPECT_EQ(users->GetUserNameFromDB(9), "");
}

TEST_F(UserMngrProfileTest, namesLearntElsewhereAreStoredAndOnlyChangesRaised)
{
    // The first name learnt for a user is stored silently, as there is no old name it could have
    // changed from. The event comes when Zed turns into Zoe.
    users->UpdateUserName(9, "Zed");
    EXPECT_TRUE(client->types().empty());
    users->UpdateUserName(9, "Zed");
    EXPECT_TRUE(client->types().empty());
    users->UpdateUserName(9, "Zoe");
    EXPECT_EQ(client->count(OrvanEvent::USER_NAME_CHANGED), 1u);
    // The user's own id and id 0 are both turned away: no name is stored for the former and the
    // event count stays at one.
    users->UpdateUserName(kMyUid, "Me");
    users->UpdateUserName(0, "Nobody");
    EXPECT_EQ(users->GetUserNameFromDB(kMyUid), "");
    EXPECT_EQ(client->count(OrvanEvent::USER_NAME_CHANGED), 1u);
}

TEST_F(UserMngrProfileTest, photoPathWhileLoggedOutIsEmptyAndFetchesNothing)
{
    storedUser(7);
    EXPECT_EQ(users->GetUserPhotoPath(7, true), "");
    setLoggedIn();
    EXPECT_EQ(users->GetUserPhotoPath(0, true), "");
    // The path is returned at once, while the picture may still be downloading; the photo event
    // tells when that has ended. The single request counted below also shows that the logged-out
    // call fetched nothing.
    EXPECT_EQ(users->GetUserPhotoPath(7, true), photoPath(7));
    ASSERT_TRUE(client->waitFor(OrvanEvent::USER_PHOTO_UPDATE));
    EXPECT_EQ(web.requests().size(), 1u);
}

TEST_F(UserMngrProfileTest, avatarUploadPostsThePictureAndKeepsALocalCopy)
{
    client->SetFileServer(web.url(""));
    const std::string picture = folders.documents.file("me.jpg");
    ovtest::writeFile(picture, "JPEGDATA");
    ovtest::HttpReply url;
    url.body = "http://files.test/avatar/42.png";
    web.enqueue(url);
    users->SetMyPhoto(picture);
    // Read without a wait: the upload has finished by the time SetMyPhoto returns.
    const auto requests = web.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, "/upload/upload.do?type=avatar&uid=42");
    EXPECT_NE(requests[0].body.find("name=\"file\"; filename=\"me.jpg\""), std::string::npos);
    // The user's own picture is copied from the chosen file, so it need not be downloaded again.
    EXPECT_EQ(ovtest::readFile(photoPath(kMyUid)), "JPEGDATA");
}

struct UploadFailureCase {
    const char* name;
    int status;
    const char* body;
};

class UserMngrUploadFailureTest : public UserMngrProfileTest,
                                  public ::testing::WithParamInterface<UploadFailureCase> {};

TEST_P(UserMngrUploadFailureTest, errorStatusOrEmptyBodyIsAFailedUpload)
{
    // A failed upload raises no event and shows only in the log, so the capture has to begin
    // before the call.
    cmstest::LogCapture log;
    client->SetFileServer(web.url(""));
    const std::string picture = folders.documents.file("me.jpg");
    ovtest::writeFile(picture, "JPEGDATA");
    ovtest::HttpReply reply;
    reply.status = GetParam().status;
    reply.body = GetParam().body;
    web.enqueue(reply);
    users->SetMyPhoto(picture);
    EXPECT_NE(log.take().find("Upload avatar failed"), std::string::npos);
    EXPECT_TRUE(client->types().empty());
}

// The 404 answer carries a body that looks like a URL, so the status has to be judged before the
// body. An empty body fails even with status 200.
INSTANTIATE_TEST_SUITE_P(Replies, UserMngrUploadFailureTest,
                         ::testing::Values(UploadFailureCase{"serverError", 500, "<html>error</html>"},
                                           UploadFailureCase{"notFound", 404, "http://looks.like/url"},
                                           UploadFailureCase{"emptyBody", 200, ""}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

} // namespace
} // namespace user_mngr_profile_test
