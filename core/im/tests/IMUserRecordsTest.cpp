/*
 * Checks the user, presence and roster records in three directions: the requests they write, the
 * answers they read, and the pushes from which a factory picks a record type. Request tests fill a
 * record and compare its canonical text with a shared head plus the expected action. Answer and
 * push tests parse XML and look at the fields, including those that must keep their earlier value.
 * The last, parameterised suite checks only the choice of record, by action class, method and
 * message type.
 */
#include "core/im/IMUserRecords.h"

#include "StanzaTestKit.h"
#include "core/im/IMDomain.h"
#include "core/im/IMJid.h"

#include <gtest/gtest.h>

#include <memory>

namespace im_user_records_test {

namespace {

class IMUserRecordsTest : public StanzaTestKit {};

const std::string d = IMDomain::Service();
const std::string own = std::string("from=\"10086@") + d + "\"";
// Ends before type because attributes are written in name order: from, id, to, type. Each request
// test appends its own type and action. It reads own and d, so it must stay below them.
const std::string profileHead = "<iq " + own + " id=\"Q\" to=\"profile." + d + "\" ";

// Gives a fresh record the id Q that profileHead expects, leaving its other fields at their
// defaults so that a test sets only what it checks.
template <typename T> T withId()
{
    T r;
    r.id = "Q";
    return r;
}

TEST_F(IMUserRecordsTest, requestWires)
{
    auto status = withId<IMGetUserStatusData>();
    status.uid = 5;
    EXPECT_EQ(wire(status), profileHead + "type=\"get\"><action class=\"status\" method=\"detail\"><jid>5@" +
                                d + "</jid></action></iq>");
    auto info = withId<IMGetUserInfoData>();
    info.uid = 6;
    EXPECT_EQ(wire(info), profileHead + "type=\"get\"><action class=\"user\" method=\"detail\"><jid>6@" + d +
                              "</jid></action></iq>");
    auto set = withId<IMSetUserInfoData>();
    set.uid = 7;
    // The map puts avatar before signature, whatever the order here. The URL contains an ampersand
    // and is expected inside a CDATA section, while the plain signature appears as it is.
    set.values = {{"signature", "hi"}, {"avatar", "http://a/b?c=1&d=2"}};
    EXPECT_EQ(wire(set), profileHead + "type=\"set\"><action class=\"user\" method=\"update\"><jid>7@" + d +
                             "</jid><avatar><![CDATA[http://a/b?c=1&d=2]]></avatar><signature>hi</signature>"
                             "</action></iq>");
    auto batch = withId<IMGetUserInfoBatData>();
    // A batch keeps the order of its uids, with one object per uid.
    batch.uids = {1, 2};
    EXPECT_EQ(wire(batch),
              profileHead + "type=\"get\"><action class=\"user\" method=\"list\"><list><object><jid>1@" + d +
                  "</jid></object><object><jid>2@" + d + "</jid></object></list></action></iq>");
    // Nothing but the id is set, so this also pins the version a new record sends: 0.
    auto roster = withId<IMRosterListData>();
    EXPECT_EQ(wire(roster),
              profileHead +
                  "type=\"get\"><action class=\"roster\" method=\"list\"><version>0</version></action></iq>");
}

TEST_F(IMUserRecordsTest, rosterChangeRequests)
{
    auto add = withId<IMRosterAddData>();
    add.receiver = 9;
    add.userName = "Me";
    // The < would open a tag if written raw; the expected text carries the reason in a CDATA
    // section.
    add.reason = "hi <3";
    EXPECT_EQ(wire(add), profileHead + "type=\"set\"><action class=\"roster\" method=\"add\"><receiver>9@" +
                             d +
                             "</receiver><name>Me</name><reason><![CDATA[hi <3]]></reason></action></iq>");
    auto answer = withId<IMRosterAddAnswerData>();
    answer.receiver = 9;
    answer.answer = true;
    // No name was set, yet the element is expected. It reads <name></name> and not <name/> because
    // the canonical writer uses the short form only for an element without children, so an empty
    // text node is present.
    EXPECT_EQ(wire(answer), profileHead +
                                "type=\"set\"><action class=\"roster\" method=\"add\"><receiver>9@" + d +
                                "</receiver><name></name><answer>true</answer></action></iq>");
    auto remove = withId<IMRosterRemoveData>();
    remove.receiver = 9;
    // Unset name and reason are both written as empty elements, not left out.
    EXPECT_EQ(wire(remove), profileHead +
                                "type=\"set\"><action class=\"roster\" method=\"remove\"><receiver>9@" + d +
                                "</receiver><name></name><reason></reason></action></iq>");
    auto pending = withId<IMRosterPendingRemoveData>();
    // Here the uids go into a list of objects, unlike the single receiver of the other roster
    // requests.
    pending.uids = {5};
    EXPECT_EQ(wire(pending), profileHead +
                                 "type=\"set\"><action class=\"pending.roster\" method=\"remove\"><list>"
                                 "<object><jid>5@" +
                                 d + "</jid></object></list></action></iq>");
}

TEST_F(IMUserRecordsTest, presenceAnswerKeepsDocumentOrder)
{
    auto answer =
        parse("<iq id='Q' to='me' from='profile." + d +
              "' type='result'><action><list>"
              "<object><terminal>pc</terminal><presence>available</presence><last>1700000000000</last>"
              "<login>true</login></object><object><terminal>ios</terminal></object></list></action></iq>");
    IMGetUserStatusData r;
    ASSERT_TRUE(r.ParseStanza(answer.get()));
    ASSERT_EQ(r.items.size(), 2u);
    EXPECT_EQ(r.items[0].presence, "available");
    // Thirteen digits, beyond the range of 32 bits, so the field must stay 64 bits wide.
    EXPECT_EQ(r.items[0].last, 1700000000000ULL);
    EXPECT_TRUE(r.items[0].login);
    EXPECT_EQ(r.items[1].terminal, "ios");
    // The second object has only a terminal; the missing login reads as false and does not carry
    // over from the object before it.
    EXPECT_FALSE(r.items[1].login);
}

TEST_F(IMUserRecordsTest, profileAnswerNeedsAnAction)
{
    auto answer = parse("<iq id='Q' to='me' from='profile." + d +
                        "' type='result'><action><uid>10234</uid>"
                        "<jid>10234@" +
                        d +
                        "</jid><name>N</name><sex>2</sex><email>e</email><birthday>b</birthday>"
                        "<fav>f</fav><remark>r</remark><telephone>t</telephone><mobile>m</mobile>"
                        "<signature>s</signature><avatar>a</avatar></action></iq>");
    IMGetUserInfoData r;
    // Set to a value other than the answer's, to show that the two uids are separate: the
    // requested one stays 1, and the one read goes to profile.uid as 10234.
    r.uid = 1;
    ASSERT_TRUE(r.ParseStanza(answer.get()));
    EXPECT_EQ(r.uid, 1u);
    EXPECT_EQ(r.profile.uid, 10234u);
    EXPECT_EQ(r.profile.sex, 2);
    EXPECT_EQ(r.profile.avatar, "a");
    EXPECT_EQ(r.profile.telephone, "t");
    auto bare = parse("<iq id='Q' to='me' from='profile." + d + "' type='result'/>");
    IMGetUserInfoData none;
    // A result without an action holds no profile and is refused, so a caller cannot mistake it
    // for one with blank fields.
    EXPECT_FALSE(none.ParseStanza(bare.get()));
    auto error = parse("<iq id='Q' to='me' from='p' type='error'><error code='404' description='no'/></iq>");
    IMGetUserInfoData failed;
    // The error has no action either but is accepted, because it is recognised by its type. A true
    // result therefore has to be followed by a look at errorCode.
    EXPECT_TRUE(failed.ParseStanza(error.get()));
    EXPECT_EQ(failed.errorCode, 404);
}

TEST_F(IMUserRecordsTest, profileChangePushReadsOnlyPresentKeys)
{
    auto push = parse("<message id='1' to='me' from='profile." + d +
                      "' type='normal'><action class='user' "
                      "method='update'><jid>5@" +
                      d + "</jid><uid>5</uid><avatar>x</avatar></action></message>");
    IMSetUserInfoData r;
    ASSERT_TRUE(r.ParseStanza(push.get()));
    // Each child of the action becomes one entry under its element name, so three children give
    // three entries and absent keys get no blank value. The jid keeps its domain here, unlike the
    // uid fields of other records.
    EXPECT_EQ(r.values,
              (std::map<std::string, std::string>{{"avatar", "x"}, {"jid", "5@" + d}, {"uid", "5"}}));
    auto reply =
        parse("<iq id='1' to='me' from='profile." + d + "' type='result'><action><uid>5</uid></action></iq>");
    // This local record hides the string of the same name. Its values are what the user is
    // setting, and the reply's uid must not be added to them, so the size stays 1.
    IMSetUserInfoData own;
    own.values["signature"] = "mine";
    ASSERT_TRUE(own.ParseStanza(reply.get()));
    EXPECT_EQ(own.values.size(), 1u);
}

TEST_F(IMUserRecordsTest, batchAndRosterAnswers)
{
    auto batch =
        parse("<iq id='Q' to='me' from='p' type='result'><action><list><object><jid>1@" + d +
              "</jid><name>A</name><avatar>v</avatar><signature>s</signature></object></list></action></iq>");
    IMGetUserInfoBatData r;
    ASSERT_TRUE(r.ParseStanza(batch.get()));
    ASSERT_EQ(r.items.size(), 1u);
    EXPECT_EQ(r.items[0].signature, "s");

    IMRosterListData roster;
    // Stands for a version already known: an answer without a version element must leave it at 4,
    // not reset it to 0.
    roster.version = 4;
    auto noVersion =
        parse("<iq id='Q' to='me' from='p' type='result'><action><list><object><jid>1</jid></object>"
              "<object><jid>2</jid></object></list></action></iq>");
    ASSERT_TRUE(roster.ParseStanza(noVersion.get()));
    EXPECT_EQ(roster.version, 4);
    EXPECT_EQ(roster.items.size(), 2u);
    auto second = parse("<iq id='Q' to='me' from='p' type='result'><action><version>9</version><list><object>"
                        "<jid>3</jid></object></list></action></iq>");
    // Reading a second answer into the same record replaces the list: after two items and then
    // one, the size is 1, not 3.
    ASSERT_TRUE(roster.ParseStanza(second.get()));
    EXPECT_EQ(roster.version, 9);
    ASSERT_EQ(roster.items.size(), 1u);
    EXPECT_EQ(roster.items[0].jid, "3");
}

TEST_F(IMUserRecordsTest, rosterPushes)
{
    auto request = parse("<message id='1' to='me' from='profile." + d +
                         "' type='request'><action class='roster' "
                         "method='add'><sender>10234@" +
                         d +
                         "</sender><receiver>1</receiver><name>N</name>"
                         "<reason>R</reason></action></message>");
    IMRosterAddData add;
    ASSERT_TRUE(add.ParseStanza(request.get()));
    // The number is taken from the part of the JID before the @.
    EXPECT_EQ(add.sender, 10234u);
    // The push does name receiver 1, but this record leaves the field at 0; only sender, name and
    // reason are of use to a reader of the request.
    EXPECT_EQ(add.receiver, 0u);
    EXPECT_EQ(add.reason, "R");
    auto notice = parse("<message id='2' to='me' from='profile." + d +
                        "' type='notice'><action class='roster' "
                        "method='add'><sender>3@" +
                        d + "</sender><receiver>4@" + d +
                        "</receiver><answer>true</answer>"
                        "<sync>true</sync></action></message>");
    IMRosterAddAnswerData answer;
    ASSERT_TRUE(answer.ParseStanza(notice.get()));
    EXPECT_EQ(answer.sender, 3u);
    EXPECT_EQ(answer.receiver, 4u);
    EXPECT_TRUE(answer.answer);
    EXPECT_TRUE(answer.sync);
    // Sender and receiver come as bare numbers here, without a domain, and must read the same as
    // full JIDs. The sync element is missing, which reads as false.
    auto removal = parse("<message id='3' to='me' from='profile." + d +
                         "'><action class='roster' method='remove'>"
                         "<sender>3</sender><receiver>4</receiver><reason>x</reason></action></message>");
    IMRosterRemoveData remove;
    ASSERT_TRUE(remove.ParseStanza(removal.get()));
    EXPECT_EQ(remove.receiver, 4u);
    EXPECT_FALSE(remove.sync);
    auto pending = parse("<message id='4' to='me' from='profile." + d +
                         "'><action class='pending.roster' "
                         "method='remove'><list><object><jid>5@" +
                         d + "</jid></object><object><jid>12@" + d +
                         "</jid></object></list><sync>false</sync></action></message>");
    IMRosterPendingRemoveData pend;
    ASSERT_TRUE(pend.ParseStanza(pending.get()));
    // Document order is kept, and a uid of more than one digit is read whole.
    EXPECT_EQ(pend.uids, (std::vector<uint32_t>{5, 12}));
}

// One message for the factory. An empty type means that the attribute is left out, and action is
// raw XML.
struct PushCase {
    const char* label;
    std::string type;
    std::string action;
    int subType; // -1: none
};

class IMUserRecordsFactoryTest : public StanzaTestKit, public ::testing::WithParamInterface<PushCase> {};

TEST_P(IMUserRecordsFactoryTest, recognisedPushes)
{
    // An empty type has to give no attribute at all, since type='' would be a different input.
    std::string type = GetParam().type.empty() ? "" : " type='" + GetParam().type + "'";
    auto stanza = parse("<message" + type + ">" + GetParam().action + "</message>");
    // The factory's result is owned by the caller; expectRecord takes it over and frees it.
    expectRecord(CreateUserDataFromMessage(stanza.get()), 11000, GetParam().subType);
}

// Adding to the roster is the one action here whose type decides: request gives 5, notice gives 6,
// another type or none gives no record. The update and both removals are recognised without a
// type. A known class with an unlisted or missing method gives nothing.
INSTANTIATE_TEST_SUITE_P(
    Pushes, IMUserRecordsFactoryTest,
    ::testing::Values(PushCase{"userUpdate", "", "<action class='user' method='update'/>", 2},
                      PushCase{"request", "request", "<action class='roster' method='add'/>", 5},
                      PushCase{"notice", "notice", "<action class='roster' method='add'/>", 6},
                      PushCase{"addOther", "normal", "<action class='roster' method='add'/>", -1},
                      PushCase{"addNoType", "", "<action class='roster' method='add'/>", -1},
                      PushCase{"remove", "", "<action class='roster' method='remove'/>", 7},
                      PushCase{"pending", "", "<action class='pending.roster' method='remove'/>", 8},
                      PushCase{"userList", "", "<action class='user' method='list'/>", -1},
                      PushCase{"noMethod", "", "<action class='user'/>", -1}),
    [](const ::testing::TestParamInfo<PushCase>& info) { return std::string(info.param.label); });

} // namespace

} // namespace im_user_records_test
