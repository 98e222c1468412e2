/*
 * Runs the organisation manager against a scripted server and checks both sides of an exchange:
 * the request as the server received it, and the events and stored data that follow. A test
 * scripts the answer before it triggers the work, then waits for an event or a request where the
 * work is asynchronous. Events gather in g_client, so expected counts include those raised by
 * store unless the test clears them. Requests caused by notices pass through a deferred worker,
 * which holdDeferred stops so that a pending request can be observed. Quitting, inviting,
 * answering and member changes return their result directly.
 */
#include "core/client/OrganizationMngr.h"

#include "core/client/tests/OrgMngrFixture.h"

#include "testing/ResidentPeak.h"

namespace organization_mngr_test {
namespace {

using namespace orgtest;

const auto* const kEnvironment = ovtest::addEnvironment(new ClientEnvironment);

// Structure requests and replies.

TEST_F(OrganizationMngrTest, firstUpdateStoresEveryOrganisationAndRaisesAdded)
{
    store({Acme(), Beta()});
    const Json::Value sent = lastRequest(13000, 101);
    EXPECT_EQ(sent["rawdata"]["part_update"].asInt(), 0);
    EXPECT_EQ(sent["rawdata"]["passport"]["uid"].asUInt(), kMe);
    // With nothing stored, orgs is not empty but holds a single empty array, [[]].
    ASSERT_EQ(sent["rawdata"]["orgs"].size(), 1u);
    EXPECT_TRUE(sent["rawdata"]["orgs"][0].isArray());
    EXPECT_EQ(sent["rawdata"]["orgs"][0].size(), 0u);

    const auto events = g_client->events<OrgChangedEvent>(kOrgChanged);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0]->change, Orvan::DATA_ADDED);
    EXPECT_EQ(events[0]->root_grpid, 10u);
    EXPECT_EQ(events[0]->name, "Acme");
    EXPECT_EQ(events[1]->change, Orvan::DATA_ADDED);
    EXPECT_EQ(events[1]->root_grpid, 20u);
    EXPECT_EQ(events[1]->name, "Beta");
    EXPECT_EQ(GroupIds(mngr->GetRootGroups()), (std::set<unsigned>{10, 20}));
    EXPECT_EQ(GroupIds(mngr->GetChildrenGroups(10)), (std::set<unsigned>{11, 13}));
}

// Acme is stored at version 5, then answered again at version 6 with Sales renamed. The request
// has to carry the stored 5, by which the server can tell what is out of date. The pin on group 11
// must outlive the replacement, because the reply's groups have no field for it.
TEST_F(OrganizationMngrTest, laterUpdateSendsStoredVersionsAndKeepsPins)
{
    store({Acme()});
    EXPECT_EQ(mngr->SetGroupTopmost(11, true), 1);
    store({Acme(6, 0, {kMe}, "Sales EU")});
    const Json::Value orgs = lastRequest(13000, 101)["rawdata"]["orgs"];
    ASSERT_EQ(orgs.size(), 1u);
    EXPECT_EQ(orgs[0]["grpid"].asUInt(), 10u);
    EXPECT_EQ(orgs[0]["version"].asUInt64(), 5u);

    const auto events = g_client->events<OrgChangedEvent>(kOrgChanged);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1]->change, Orvan::DATA_CHANGED);
    EXPECT_EQ(events[1]->root_grpid, 10u);
    EXPECT_EQ(events[1]->name, "Acme");
    EXPECT_EQ(mngr->GetGroupTopmost(11), 1);
    EXPECT_EQ(mngr->GetFullOrgPath(12), (std::vector<std::string>{"Field", "Sales EU", "Acme"}));
}

TEST_F(OrganizationMngrTest, unchangedOrganisationStaysAndMissingOneIsRemoved)
{
    store({Acme(), Beta()});
    // Acme comes back with its version only and Beta not at all: the first means keep what is
    // stored, the second means the organisation is gone.
    server.script(13000, 101, FakeCmsServer::Json(StructReply({Unchanged(1, 10, 5)})));
    mngr->RequestUpdateOrgData();
    // Two events came from storing Acme and Beta; the third is Beta's removal.
    ASSERT_TRUE(g_client->waitFor(kOrgChanged, 3));
    const auto events = g_client->events<OrgChangedEvent>(kOrgChanged);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[2]->change, Orvan::DATA_REMOVED);
    EXPECT_EQ(events[2]->root_grpid, 20u);
    // The removal event carries the root group id but no name, so a receiver must identify the
    // organisation by the id.
    EXPECT_TRUE(events[2]->name.empty());
    EXPECT_EQ(GroupIds(mngr->GetRootGroups()), std::set<unsigned>{10});
    EXPECT_EQ(mngr->GetMembers(11).size(), 2u);
}

TEST_F(OrganizationMngrTest, refusedUpdateChangesNothingAndReportsRejectedPassport)
{
    store({Acme()});
    // Code -5 is the rejected passport, which reaches the client as an offline event. Acme and the
    // single event from storing it stay as they were.
    server.script(13000, 101, FakeCmsServer::Refusal(-5, "passport expired"));
    mngr->RequestUpdateOrgData();
    ASSERT_TRUE(g_client->waitFor(OrvanEvent::SESSION_OFFLINE, 1));
    const auto offline = g_client->events<OfflineEvent>(OrvanEvent::SESSION_OFFLINE);
    ASSERT_EQ(offline.size(), 1u);
    EXPECT_EQ(offline[0]->reason, Orvan::OFFLINE_PASSPORT_INVALID);
    EXPECT_EQ(g_client->events<OrgChangedEvent>(kOrgChanged).size(), 1u);
    EXPECT_EQ(GroupIds(mngr->GetRootGroups()), std::set<unsigned>{10});
}

// A large organisation is stored as its reply is read, person by person: on
// the way the process takes a small multiple of the reply's text, most of it
// the loopback server's copies of its answer (read whole into values, the
// reply's members alone took more than seven times its text).
TEST_F(OrganizationMngrTest, largeOrganisationIsStoredWithoutHoldingItsMembersWhole)
{
    if (!ovtest::kResidentPeakMeaningful)
        GTEST_SKIP() << "a sanitizer's quarantine hides the store's own use";
    constexpr unsigned kPeople = 30000;
    std::string reply;
    {
        std::vector<Json::Value> members;
        for (unsigned i = 0; i < kPeople; ++i)
            members.push_back(
                Member(1000 + i, 10000 + i, "Person " + std::to_string(i), "Real " + std::to_string(i)));
        reply = StructReply({Org(3, 30, 1, "Large", Group(30, 0, "Large", members), 0, {kMe})});
    }
    server.script(13000, 101, FakeCmsServer::Json(reply));
    // Measuring starts once the member values are released and the reply is scripted, so building
    // the test data does not count towards the rise.
    const ovtest::ResidentPeak peak;
    mngr->RequestUpdateOrgData();
    // Thirty thousand people stored: a loaded machine takes its time.
    ASSERT_TRUE(g_client->waitFor(kOrgChanged, 1, 60000));
    EXPECT_EQ(mngr->GetMembers(30).size(), kPeople);
    // Six times the text is the ceiling: a reply of 10 MB must raise the peak by less than 60 MB.
    EXPECT_LT(peak.rise(), 6 * reply.size()) << "reply of " << reply.size() << " bytes";
}

// The invitation has to come first. Storing Beta with the user in group 20 then settles it without
// a call to ResponseInvite.
TEST_F(OrganizationMngrTest, updateDropsInvitationsIntoGroupsThatNowHoldTheUser)
{
    ASSERT_TRUE(deliver(InviteNotice(2, "Beta", 20, "Beta", 500, "Eve", "Me")));
    ASSERT_TRUE(mngr->IsLocalOrgInvite(20));
    store({Beta(true)});
    EXPECT_FALSE(mngr->IsLocalOrgInvite(20));
}

TEST_F(OrganizationMngrTest, organisationInfoIsAskedForOnThePool)
{
    server.script(12000, 101, FakeCmsServer::Json(R"({"result":{"code":0,"msg":""},"orginfo":{"orgid":1}})"));
    mngr->GetOrgInfo(1);
    // GetOrgInfo leaves the request to the pool, so the test must wait until the server has
    // received it before reading it back.
    ASSERT_TRUE(server.waitForRequests(1, 5000));
    const Json::Value sent = lastRequest(12000, 101);
    EXPECT_EQ(sent["rawdata"]["orgid"].asUInt(), 1u);
    EXPECT_EQ(sent["rawdata"]["passport"]["uid"].asUInt(), kMe);
}

// Notices of the management server.

TEST_F(OrganizationMngrTest, noticeForUnknownOrganisationLeadsToDeferredPartialRequest)
{
    // Set before the notice that starts the wait; a fixed, short delay keeps the test quick and
    // repeatable.
    CMSDelayGetStruct::Instance().SetDelayDrawer([] { return 100; });
    server.script(13000, 101, FakeCmsServer::Json(StructReply({Beta()})));
    push(OrgChangedNotice(2, 20, 3));
    ASSERT_TRUE(g_client->waitFor(kOrgChanged, 1));

    const Json::Value sent = lastRequest(13000, 101);
    EXPECT_EQ(sent["rawdata"]["part_update"].asInt(), 1);
    EXPECT_EQ(sent["rawdata"]["passport"]["uid"].asUInt(), kMe);
    ASSERT_EQ(sent["rawdata"]["orgs"].size(), 1u);
    EXPECT_EQ(sent["rawdata"]["orgs"][0]["grpid"].asUInt(), 20u);
    // Version 0 goes out because nothing of Beta is stored; the notice's version 3 is not echoed.
    EXPECT_EQ(sent["rawdata"]["orgs"][0]["version"].asUInt64(), 0u);
    const auto events = g_client->events<OrgChangedEvent>(kOrgChanged);
    EXPECT_EQ(events[0]->change, Orvan::DATA_ADDED);
    EXPECT_EQ(events[0]->root_grpid, 20u);
    EXPECT_EQ(GroupIds(mngr->GetRootGroups()), std::set<unsigned>{20});
}

// A true result from deliver means that the notice was taken, not that a request went out: with
// the worker held, the request is pending and the server has seen nothing.
TEST_F(OrganizationMngrTest, noticeRequestWaitsInTheDeferredWorker)
{
    holdDeferred();
    EXPECT_TRUE(deliver(OrgChangedNotice(2, 20, 3)));
    EXPECT_TRUE(deferredPending());
    EXPECT_TRUE(server.requestsOf(13000, 101).empty());
}

TEST_F(OrganizationMngrTest, twoNoticesBecomeOneRequestForBothOrganisations)
{
    store({Acme()});
    // The longer delay leaves room for the second notice to arrive before the request goes out.
    // Without that overlap there would be two requests, and the count of 2 below, which includes
    // the one from store, would not hold.
    CMSDelayGetStruct::Instance().SetDelayDrawer([] { return 300; });
    server.script(13000, 101, FakeCmsServer::Json(StructReply({Acme(6), Beta()})));
    EXPECT_TRUE(deliver(OrgChangedNotice(1, 10, 6)));
    EXPECT_TRUE(deliver(OrgChangedNotice(2, 20, 3)));
    ASSERT_TRUE(g_client->waitFor(kOrgChanged, 3));
    const std::vector<Json::Value> sent = server.requestsOf(13000, 101);
    ASSERT_EQ(sent.size(), 2u);
    const Json::Value orgs = sent[1]["rawdata"]["orgs"];
    ASSERT_EQ(orgs.size(), 2u);
    EXPECT_EQ(orgs[0]["grpid"].asUInt(), 10u);
    // The version is the stored 5, not the 6 announced by the notice.
    EXPECT_EQ(orgs[0]["version"].asUInt64(), 5u);
    EXPECT_EQ(orgs[1]["grpid"].asUInt(), 20u);
    EXPECT_EQ(orgs[1]["version"].asUInt64(), 0u);
}

struct VersionCase {
    const char* name;
    uint64_t noticeVersion;
    bool asks;
};

void PrintTo(const VersionCase& c, std::ostream* os)
{
    *os << c.name;
}

class OrganizationMngrVersionTest : public OrganizationMngrTest,
                                    public ::testing::WithParamInterface<VersionCase> {};

// Acme is stored at version 5, so notices with 4 or 5 bring nothing new and only 6 queues a
// request. The notice counts as taken in all three cases.
TEST_P(OrganizationMngrVersionTest, asksOnlyForANewerVersion)
{
    store({Acme()});
    holdDeferred();
    EXPECT_TRUE(deliver(OrgChangedNotice(1, 10, GetParam().noticeVersion)));
    EXPECT_EQ(deferredPending(), GetParam().asks);
}

INSTANTIATE_TEST_SUITE_P(Notices, OrganizationMngrVersionTest,
                         ::testing::Values(VersionCase{"older", 4, false}, VersionCase{"equal", 5, false},
                                           VersionCase{"newer", 6, true}),
                         [](const auto& info) { return std::string(info.param.name); });

struct SenderCase {
    const char* name;
    const char* from;
};

void PrintTo(const SenderCase& c, std::ostream* os)
{
    *os << c.name;
}

class OrganizationMngrSenderTest : public OrganizationMngrTest,
                                   public ::testing::WithParamInterface<SenderCase> {};

// The sender decides before the content does. From a user's address, with or without a resource,
// from a foreign domain or from an empty address, both a change notice and an invitation are taken
// but have no effect.
TEST_P(OrganizationMngrSenderTest, noticeFromAnotherAddressIsDropped)
{
    holdDeferred();
    EXPECT_TRUE(deliver(OrgChangedNotice(2, 20, 3), GetParam().from));
    EXPECT_TRUE(deliver(InviteNotice(2, "Beta", 21, "Ops", 500, "Eve", "Me"), GetParam().from));
    EXPECT_FALSE(deferredPending());
    EXPECT_FALSE(mngr->IsLocalOrgInvite(21));
    EXPECT_EQ(g_client->types().size(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Senders, OrganizationMngrSenderTest,
                         ::testing::Values(SenderCase{"user", "200@im.orvan.com"},
                                           SenderCase{"userWithResource", "200@im.orvan.com/pc_1"},
                                           SenderCase{"foreignDomain", "cms.example.org"},
                                           SenderCase{"empty", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

struct IgnoredCase {
    const char* name;
    std::string body;
};

void PrintTo(const IgnoredCase& c, std::ostream* os)
{
    *os << c.name;
}

class OrganizationMngrIgnoredTest : public OrganizationMngrTest,
                                    public ::testing::WithParamInterface<IgnoredCase> {};

TEST_P(OrganizationMngrIgnoredTest, otherNotificationsAreTakenAndIgnored)
{
    holdDeferred();
    EXPECT_TRUE(deliver(GetParam().body));
    EXPECT_FALSE(deferredPending());
    EXPECT_EQ(g_client->types().size(), 0u);
    EXPECT_TRUE(server.requests().empty());
}

// The otherType body carries subtype 104, that of a change notice, so the type alone must rule it
// out. Text that is not JSON and a body with no subtype are dropped in the same way.
INSTANTIATE_TEST_SUITE_P(
    Notices, OrganizationMngrIgnoredTest,
    ::testing::Values(IgnoredCase{"otherSubtype", Notice(200, Json::Value(Json::objectValue))},
                      IgnoredCase{"otherType", R"({"type":14000,"subtype":104,"rawdata":{}})"},
                      IgnoredCase{"notJson", "<html/>"}, IgnoredCase{"noSubtype", R"({"type":15000})"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OrganizationMngrTest, itemsOtherThanManagementNotificationsAreIgnored)
{
    holdDeferred();
    IMDataNotify work;
    // The body is a readable change notice, so ignoring the item cannot be put down to its
    // content.
    work.from = IMDomain::Litework();
    work.subType = 1;
    work.body = OrgChangedNotice(2, 20, 3);
    EXPECT_TRUE(mngr->HandleIMData(&work));
    // This one has the management sender and the notification type but is a plain IMData, without
    // the body of an IMDataNotify.
    IMData other(IMDATA_NOTIFY, 0);
    other.from = IMDomain::Cms();
    EXPECT_TRUE(mngr->HandleIMData(&other));
    EXPECT_TRUE(mngr->HandleIMData(nullptr));
    EXPECT_FALSE(deferredPending());
}

TEST_F(OrganizationMngrTest, unreadableChangeNoticeIsLogged)
{
    // The capture must exist before the notice is delivered. Notice adds a result to the empty
    // payload, so orgid, grpid and version are what is missing. The search text ends at the
    // opening brace and leaves the rest of the logged JSON open.
    cmstest::LogCapture log;
    EXPECT_TRUE(deliver(Notice(104, Json::Value(Json::objectValue))));
    EXPECT_NE(log.take().find("CMS Response string parse failed, json:\n{"), std::string::npos);
}

// Invitations.

TEST_F(OrganizationMngrTest, invitationIsStoredAndRaised)
{
    push(InviteNotice(2, "Beta", 21, "Ops", 500, "Eve", "Me at Beta"));
    ASSERT_TRUE(g_client->waitFor(kOrgInvite, 1));
    const auto events = g_client->events<OrgInviteEvent>(kOrgInvite);
    ASSERT_EQ(events.size(), 1u);
    const Orvan::OrgInvite& invite = events[0]->invite;
    EXPECT_EQ(invite.orgid, 2u);
    EXPECT_EQ(invite.org_name, "Beta");
    EXPECT_EQ(invite.grpid, 21u);
    EXPECT_EQ(invite.grp_name, "Ops");
    EXPECT_EQ(invite.from_uid, 500u);
    EXPECT_EQ(invite.from_name, "Eve");
    EXPECT_EQ(invite.as_name, "Me at Beta");

    // A second invitation into group 21 replaces the first instead of joining it: the list keeps
    // one entry, now with sender 501 and the new name.
    EXPECT_TRUE(deliver(InviteNotice(2, "Beta", 21, "Ops", 501, "Fay", "Me again")));
    const std::vector<Orvan::OrgInvite> stored = mngr->GetOrgInviteList();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].from_uid, 501u);
    EXPECT_EQ(stored[0].as_name, "Me again");
    EXPECT_TRUE(mngr->IsLocalOrgInvite(21));
    mngr->ClearOrgInviteList();
    EXPECT_TRUE(mngr->GetOrgInviteList().empty());
}

TEST_F(OrganizationMngrTest, invitationIntoAGroupOfTheUserIsDropped)
{
    store({Acme()});
    g_client->clear();
    EXPECT_TRUE(deliver(InviteNotice(1, "Acme", 10, "Acme", 200, "Bob", "Me")));
    EXPECT_EQ(g_client->types().size(), 0u);
    EXPECT_FALSE(mngr->IsLocalOrgInvite(10));
}

// Only the invited user's own membership matters. Bob, the sender, is in group 11 and the
// invitation is still kept.
TEST_F(OrganizationMngrTest, invitationFromAMemberOfTheGroupIsKept)
{
    store({Acme()});
    g_client->clear();
    EXPECT_TRUE(deliver(InviteNotice(1, "Acme", 11, "Sales", 200, "Bob", "Me")));
    ASSERT_TRUE(g_client->waitFor(kOrgInvite, 1));
    EXPECT_TRUE(mngr->IsLocalOrgInvite(11));
}

TEST_F(OrganizationMngrTest, refusedInvitationNoticeStoresNothing)
{
    Json::Value raw;
    // Notice leaves a result that is already there, so code 5 reaches the manager instead of the
    // default 0.
    raw["result"]["code"] = 5;
    raw["result"]["msg"] = "gone";
    EXPECT_TRUE(deliver(Notice(106, raw)));
    EXPECT_EQ(g_client->types().size(), 0u);
    EXPECT_TRUE(mngr->GetOrgInviteList().empty());
}

TEST_F(OrganizationMngrTest, unreadableInvitationIsLogged)
{
    Json::Value raw;
    raw["from"] = UserInfo(500, "Eve");
    // The payload also has no orginfo or grpinfo; an incomplete invitation like this is logged and
    // raises no event.
    raw["from"].removeMember("remark");
    raw["to"] = UserInfo(kMe, "Me");
    raw["name"] = "Me";
    cmstest::LogCapture log;
    EXPECT_TRUE(deliver(Notice(106, raw)));
    EXPECT_NE(log.take().find("Parse OrgInvite json failed, json: \n{"), std::string::npos);
    EXPECT_EQ(g_client->types().size(), 0u);
}

// Synchronous operations.

TEST_F(OrganizationMngrTest, zeroGroupNeedsNoRequest)
{
    // With group 0 there is nothing to leave or to answer, which counts as done. An invitation
    // needs both a uid and a group, so 0 in either place is an error.
    EXPECT_EQ(mngr->QuitOrg(0), Orvan::OK);
    EXPECT_EQ(mngr->ResponseInvite(0, true, "Me"), Orvan::OK);
    EXPECT_EQ(mngr->Invite2Group(0, 7), Orvan::PARAMETER_ERR);
    EXPECT_EQ(mngr->Invite2Group(7, 0), Orvan::PARAMETER_ERR);
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(OrganizationMngrTest, quittingNamesTheOrganisationOfTheGroup)
{
    store({Acme()});
    // The argument is a group id, not an organisation id: 12 lies two levels below the root, and
    // the request carries orgid 1.
    EXPECT_EQ(mngr->QuitOrg(12), Orvan::OK);
    const Json::Value sent = lastRequest(12000, 211);
    EXPECT_EQ(sent["rawdata"]["orgid"].asUInt(), 1u);
    EXPECT_EQ(sent["rawdata"]["uid"].asUInt(), kMe);
    server.script(12000, 211, FakeCmsServer::Refusal(-4, "bad"));
    EXPECT_EQ(mngr->QuitOrg(12), Orvan::CMS_PARAMETER_ERR);
    // Acme is still stored, although the first quit was accepted: a successful call does not by
    // itself take the organisation out of the store.
    EXPECT_EQ(GroupIds(mngr->GetRootGroups()), std::set<unsigned>{10});
}

TEST_F(OrganizationMngrTest, invitingAnUnknownMemberSendsNothing)
{
    store({Acme()});
    EXPECT_EQ(mngr->Invite2Group(999, 11), Orvan::PARAMETER_ERR);
    // Eve, uid 500, exists in Beta, but only Acme is stored here, so she is as unknown as 999.
    EXPECT_EQ(mngr->Invite2Group(500, 11), Orvan::PARAMETER_ERR);
    EXPECT_TRUE(server.requestsOf(11000, 301).empty());
}

TEST_F(OrganizationMngrTest, inviteeWithoutOrganisationNameGoesByTheUserName)
{
    store({Acme()});
    server.script(11000, 301, FakeCmsServer::Json(R"({"result":{"code":0,"msg":""},"status":1})"));
    EXPECT_EQ(mngr->Invite2Group(300, 13), Orvan::OK);
    const Json::Value raw = lastRequest(11000, 301)["rawdata"];
    EXPECT_EQ(raw["uid"].asUInt(), 300u);
    EXPECT_EQ(raw["name"].asString(), "Carol");
    // Taken from Carol's stored record: mid 3 gives 1380000 followed by 1003.
    EXPECT_EQ(raw["mobile"].asString(), "13800001003");
    EXPECT_EQ(raw["grpid"].asUInt(), 13u);
    EXPECT_EQ(raw["passport"]["uid"].asUInt(), kMe);

    EXPECT_EQ(mngr->Invite2Group(200, 13), Orvan::OK);
    EXPECT_EQ(lastRequest(11000, 301)["rawdata"]["name"].asString(), "Bob");
}

struct AnswerCase {
    const char* name;
    int serverCode;
    Orvan::ERROR_CODE result;
    bool dropsInvitation;
};

void PrintTo(const AnswerCase& c, std::ostream* os)
{
    *os << c.name;
}

class OrganizationMngrAnswerTest : public OrganizationMngrTest,
                                   public ::testing::WithParamInterface<AnswerCase> {};

// An invitation is dropped once it is settled, by acceptance or by an error that makes it useless:
// group gone (-22007) or invitation invalid (-22012). A rejected passport (-5) or a bad parameter
// (-4) says nothing about the invitation, so it stays and can be answered again.
TEST_P(OrganizationMngrAnswerTest, answeringMapsTheResultAndDropsSettledInvitations)
{
    ASSERT_TRUE(deliver(InviteNotice(2, "Beta", 5, "Ops", 500, "Eve", "Me")));
    if (GetParam().serverCode != 0)
        server.script(11000, 302, FakeCmsServer::Refusal(GetParam().serverCode, "no"));
    EXPECT_EQ(mngr->ResponseInvite(5, true, "Me at Beta"), GetParam().result);
    const Json::Value raw = lastRequest(11000, 302)["rawdata"];
    EXPECT_EQ(raw["grpid"].asUInt(), 5u);
    EXPECT_EQ(raw["name"].asString(), "Me at Beta");
    EXPECT_TRUE(raw["agree"].asBool());
    EXPECT_EQ(mngr->IsLocalOrgInvite(5), !GetParam().dropsInvitation);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, OrganizationMngrAnswerTest,
    ::testing::Values(AnswerCase{"accepted", 0, Orvan::OK, true},
                      AnswerCase{"groupGone", -22007, Orvan::CMS_GROUP_NOTEXIST, true},
                      AnswerCase{"invitationInvalid", -22012, Orvan::CMS_ORGINVITE_INVALID, true},
                      AnswerCase{"passportRejected", -5, Orvan::CMS_PASSPORT_INVALID, false},
                      AnswerCase{"badParameter", -4, Orvan::CMS_PARAMETER_ERR, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Two ways to end with OK and no request: a record equal to the stored one, and a changed record
// whose id 999 is not stored. A caller therefore cannot read OK as proof that something was saved.
TEST_F(OrganizationMngrTest, unchangedOrUnknownMemberRecordNeedsNoRequest)
{
    store({Acme()});
    Orvan::MemberInfo info;
    ASSERT_TRUE(mngr->GetMemberInfo(2, info));
    EXPECT_EQ(mngr->UpdateMemberInfo(info), Orvan::OK);
    info.id = 999;
    info.email = "other@example.com";
    EXPECT_EQ(mngr->UpdateMemberInfo(info), Orvan::OK);
    EXPECT_TRUE(server.requestsOf(12000, 221).empty());
}

TEST_F(OrganizationMngrTest, changedEmailAloneIsSentAndStored)
{
    store({Acme()});
    Orvan::MemberInfo info;
    ASSERT_TRUE(mngr->GetMemberInfo(2, info));
    info.email = "bob@example.org";
    EXPECT_EQ(mngr->UpdateMemberInfo(info), Orvan::OK);
    const Json::Value raw = lastRequest(12000, 221)["rawdata"];
    EXPECT_EQ(raw["orgid"].asUInt(), 1u);
    // The uid goes along to name the member, beside the one changed field. JsonCpp returns member
    // names in alphabetical order, so the expected list must be sorted.
    EXPECT_EQ(raw["memberinfo"].getMemberNames(), (std::vector<std::string>{"email", "uid"}));
    EXPECT_EQ(raw["memberinfo"]["email"].asString(), "bob@example.org");
    EXPECT_EQ(raw["memberinfo"]["uid"].asUInt(), 200u);
    Orvan::MemberInfo stored;
    ASSERT_TRUE(mngr->GetMemberInfo(2, stored));
    EXPECT_EQ(stored.email, "bob@example.org");
}

TEST_F(OrganizationMngrTest, changedNamePhoneAndCustomDataAreSentTogether)
{
    store({Acme()});
    Orvan::MemberInfo info;
    ASSERT_TRUE(mngr->GetMemberInfo(2, info));
    info.name = "Robert";
    info.telephone = "020-1";
    info.custom_data = {{"Desk", "3F"}};
    EXPECT_EQ(mngr->UpdateMemberInfo(info), Orvan::OK);
    const Json::Value member = lastRequest(12000, 221)["rawdata"]["memberinfo"];
    EXPECT_EQ(member.getMemberNames(), (std::vector<std::string>{"custom_data", "name", "telphone", "uid"}));
    // The list travels as JSON text inside a string, as in the Member test data, so it is compared
    // as text.
    EXPECT_EQ(member["custom_data"].asString(), CMSData::CustomListToJson({{"Desk", "3F"}}));
    Orvan::MemberInfo stored;
    ASSERT_TRUE(mngr->GetMemberInfo(2, stored));
    EXPECT_EQ(stored.name, "Robert");
    EXPECT_EQ(stored.custom_data, info.custom_data);
}

TEST_F(OrganizationMngrTest, refusedMemberChangeIsNotStored)
{
    store({Acme()});
    server.script(12000, 221, FakeCmsServer::Refusal(-22003, "no"));
    Orvan::MemberInfo info;
    ASSERT_TRUE(mngr->GetMemberInfo(2, info));
    info.email = "bob@example.org";
    EXPECT_EQ(mngr->UpdateMemberInfo(info), Orvan::SERVER_ERROR);
    Orvan::MemberInfo stored;
    ASSERT_TRUE(mngr->GetMemberInfo(2, stored));
    // Still the email that Member built for mid 2: the change must not reach the store when the
    // server refuses it.
    EXPECT_EQ(stored.email, "m2@example.com");
}

struct AuthCase {
    const char* name;
    int inviteFlag;
    std::vector<uint32_t> admins;
    bool allowed;
};

void PrintTo(const AuthCase& c, std::ostream* os)
{
    *os << c.name;
}

class OrganizationMngrAuthTest : public OrganizationMngrTest,
                                 public ::testing::WithParamInterface<AuthCase> {};

// Either condition is enough: invite flag 1 lets ordinary members invite, and with flag 0 the user
// must be an administrator. Both calls get the nested group 12 and have to find the organisation's
// settings from there.
TEST_P(OrganizationMngrAuthTest, invitingNeedsTheFlagOrAnAdmin)
{
    store({Acme(5, GetParam().inviteFlag, GetParam().admins)});
    EXPECT_EQ(mngr->HasAuthForGroupInvite(12), GetParam().allowed);
    EXPECT_EQ(mngr->GetOrgInviteFlag(12), GetParam().inviteFlag);
}

// In the admin case kMe stands second, so looking at the first administrator alone would fail.
INSTANTIATE_TEST_SUITE_P(Rights, OrganizationMngrAuthTest,
                         ::testing::Values(AuthCase{"membersMayInvite", 1, {400}, true},
                                           AuthCase{"admin", 0, {400, kMe}, true},
                                           AuthCase{"neither", 0, {400}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace organization_mngr_test
