/*
 * Checks the records for managing chat rooms, their members and their alert settings. Requests are
 * built by parameterised cases and compared as exact XML. Answers and pushes are parsed from
 * literal stanzas, and much of the checking concerns where a room id comes from: the sender of the
 * stanza, or an id in its content that is completed to a full jid. Several records serve both as a
 * request and as a push, so the same class is tested in both directions. The factory suite covers
 * which pushes yield a record.
 */
#include "core/im/IMRoomRecords.h"

#include "StanzaTestKit.h"
#include "core/im/IMDomain.h"
#include "testing/LogReader.h"

#include <gtest/gtest.h>

#include <json/json.h>

#include <memory>

namespace im_room_records_test {

namespace {

class IMRoomRecordsTest : public StanzaTestKit {};

const std::string d = IMDomain::Service();
const std::string own = std::string("from=\"10086@") + d + "\"";
// The full jid of the room that the answers call just "r1"; comparing against it shows that the
// short id was completed.
const std::string room = "r1@conference." + d;

// A request is described by a function that makes it, because gtest copies its parameters and a
// record held by unique_ptr could not be copied.
struct RequestCase {
    const char* label;
    std::function<std::unique_ptr<IMData>()> make;
    std::string expected; // after the own "from"
};

// Turns a callback for one concrete request type into a maker of the common base type. The id is
// fixed to "Q" so that the exact text can be compared.
template <typename T> std::function<std::unique_ptr<IMData>()> req(std::function<void(T&)> fill)
{
    return [fill]() {
        auto r = std::make_unique<T>();
        r->id = "Q";
        fill(*r);
        return std::unique_ptr<IMData>(std::move(r));
    };
}

class IMRoomRecordsRequestTest : public StanzaTestKit, public ::testing::WithParamInterface<RequestCase> {};

TEST_P(IMRoomRecordsRequestTest, requestWire)
{
    auto record = GetParam().make();
    // Sender and id are the same for each case, so the expected text of a case starts at the "to"
    // attribute.
    EXPECT_EQ(wire(*record), "<iq " + own + " id=\"Q\" " + GetParam().expected);
}

// The recipient shows who handles a request: listing and creating go to the conference service,
// work on an existing room goes to the room's own jid, and alert settings go to the profile
// service.
INSTANTIATE_TEST_SUITE_P(
    Requests, IMRoomRecordsRequestTest,
    ::testing::Values(
        RequestCase{"list", req<IMRoomListData>([](IMRoomListData&) {}),
                    "to=\"conference." + d + "\" type=\"get\"><action class=\"room\" method=\"list\"/></iq>"},
        RequestCase{"detail", req<IMRoomDetailData>([](IMRoomDetailData& r) { r.roomId = room; }),
                    "to=\"" + room + "\" type=\"get\"><action class=\"room\" method=\"detail\"/></iq>"},
        RequestCase{"update", req<IMRoomUpdateData>([](IMRoomUpdateData& r) {
                        r.roomId = room;
                        // The ampersand puts the name into CDATA, while the plain sender name next
                        // to it is written as it is.
                        r.room.name = "A&B";
                        r.senderName = "me";
                    }),
                    "to=\"" + room +
                        "\" type=\"set\"><action class=\"room\" method=\"update\">"
                        "<name><![CDATA[A&B]]></name><sendername>me</sendername></action></iq>"},
        RequestCase{"addEmpty", req<IMRoomAddData>([](IMRoomAddData& r) {
                        // No structure field is set, so the JSON is a null value, written as
                        // "null" with a line break after it. Subject and description are sent as
                        // empty elements, not left out.
                        r.room.name = "n";
                        r.room.mode = "notice";
                        r.room.level = "1";
                    }),
                    "to=\"conference." + d +
                        "\" type=\"set\"><action class=\"room\" method=\"add\">"
                        "<user_structure type=\"json\">null\n</user_structure><name>n</name>"
                        "<subject></subject><description></description><mode>notice</mode>"
                        "<level>1</level></action></iq>"},
        RequestCase{"remove", req<IMRoomRemoveData>([](IMRoomRemoveData& r) { r.roomId = room; }),
                    "to=\"" + room + "\" type=\"set\"><action class=\"room\" method=\"remove\"/></iq>"},
        RequestCase{"members", req<IMRoomMemberListData>([](IMRoomMemberListData& r) { r.roomId = room; }),
                    "to=\"" + room + "\" type=\"get\"><action class=\"member\" method=\"list\"/></iq>"},
        RequestCase{"memberAdd", req<IMRoomMemberAddData>([](IMRoomMemberAddData& r) {
                        r.roomId = room;
                        // The caller gives a jid and a name; the role "member" is added by the
                        // record.
                        r.AddMember("5@" + d, "Five");
                    }),
                    "to=\"" + room +
                        "\" type=\"set\"><action class=\"member\" method=\"add\"><list><object>"
                        "<receiver>5@" +
                        d +
                        "</receiver><receivername>Five</receivername>"
                        "<role>member</role></object></list></action></iq>"},
        RequestCase{"memberRemove", req<IMRoomMemberRemoveData>([](IMRoomMemberRemoveData& r) {
                        r.roomId = room;
                        r.receiver = "5@" + d;
                    }),
                    "to=\"" + room +
                        "\" type=\"set\"><action class=\"member\" method=\"remove\"><receiver>5@" + d +
                        "</receiver></action></iq>"},
        RequestCase{"alertDetail", req<IMRoomAlertDetailData>([](IMRoomAlertDetailData&) {}),
                    "to=\"profile." + d +
                        "\" type=\"get\"><action class=\"alert\" method=\"detail\">"
                        "<terminal>4</terminal></action></iq>"},
        RequestCase{"alertRoom", req<IMRoomAlertUpdateData>([](IMRoomAlertUpdateData& r) {
                        r.jid = room;
                        r.alert = true;
                        // Set to show that it is ignored: the request for a single room carries
                        // the alert flag but no vibrate element.
                        r.vibrate = true;
                    }),
                    "to=\"profile." + d + "\" type=\"set\"><action class=\"alert\" method=\"update\"><jid>" +
                        room + "</jid><terminal>4</terminal><alert>true</alert></action></iq>"},
        RequestCase{
            "alertAll", req<IMRoomAlertUpdateData>([](IMRoomAlertUpdateData& r) {
                // For the "all" jid the vibrate element is written as well. The alert flag was not
                // set and goes out as false.
                r.jid = "all@" + d;
                r.vibrate = true;
            }),
            "to=\"profile." + d + "\" type=\"set\"><action class=\"alert\" method=\"update\"><jid>all@" + d +
                "</jid><terminal>4</terminal><alert>false</alert><vibrate>true</vibrate></action></iq>"}),
    [](const ::testing::TestParamInfo<RequestCase>& info) { return std::string(info.param.label); });

TEST_F(IMRoomRecordsTest, roomCreationSendsOnlyTheGivenStructure)
{
    IMRoomAddData r;
    // With only the include list filled, the JSON must hold that key alone, without empty or zero
    // entries for the others.
    r.include = {7, 9};
    // The expected text comes from the same JSON library, so its indentation and line breaks match
    // those of the record.
    Json::Value expected(Json::objectValue);
    expected["include"].append(7u);
    expected["include"].append(9u);
    auto stanza = r.BuildStanza();
    auto structure = stanza->GetChildByPath("action/user_structure");
    ASSERT_TRUE(structure);
    EXPECT_EQ(structure->GetText(), expected.toStyledString());
    // GetText returns the unwrapped content, so the raw text is searched as well to see that the
    // quoted JSON sits in a CDATA section.
    EXPECT_NE(structure->ToText().find("<![CDATA[" + expected.toStyledString() + "]]>"), std::string::npos);
    IMRoomAddData all;
    all.orgId = 1;
    all.groupId = 2;
    all.exclude = {3};
    // Goes through text and a fresh parse, so the JSON is checked as a receiver would see it.
    auto parsed = parse(all.BuildStanza()->ToText());
    Json::Value root;
    ASSERT_TRUE(Json::Reader().parse(parsed->GetChildByPath("action/user_structure")->GetText(), root));
    // The JSON library returns member names in sorted order. The empty include list adds no key.
    EXPECT_EQ(root.getMemberNames(), (std::vector<std::string>{"exclude", "groupID", "orgID"}));
    EXPECT_EQ(root["orgID"].asUInt(), 1u);
    EXPECT_EQ(root["groupID"].asUInt(), 2u);
    EXPECT_EQ(root["exclude"][0].asUInt(), 3u);
}

TEST_F(IMRoomRecordsTest, listAnswerAppliesTheRoomIdRule)
{
    // The first object has a short id and the second an empty one, which are the two sides of the
    // id rule.
    auto answer =
        parse("<iq id='Q' to='me' from='conference." + d +
              "' type='result'><action><list>"
              "<object><id>r1</id><name>One</name><mode>notice</mode><createTime>2026</createTime></object>"
              "<object><id></id><name>Two</name></object></list></action></iq>");
    IMRoomListData r;
    ASSERT_TRUE(r.ParseStanza(answer.get()));
    ASSERT_EQ(r.rooms.size(), 2u);
    // "r1" is completed with the conference domain to "r1@conference." and the service domain.
    EXPECT_EQ(r.rooms[0].id, room);
    EXPECT_EQ(r.rooms[0].createTime, "2026");
    EXPECT_EQ(r.rooms[0].mode, "notice");
    // An empty id stays empty; completing it would give a jid with no room name in front of the
    // '@'.
    EXPECT_EQ(r.rooms[1].id, "");
    EXPECT_EQ(r.rooms[1].name, "Two");
}

TEST_F(IMRoomRecordsTest, detailAndAddAnswers)
{
    auto detail = parse("<iq id='Q' to='me' from='" + room +
                        "' type='result'><action><id>r1</id><name>N</name>"
                        "<createTime>t</createTime></action></iq>");
    IMRoomDetailData r;
    // The requested room id belongs to the caller, and reading the answer must not overwrite it.
    // The id from the answer goes into the room entry instead.
    r.roomId = "kept";
    ASSERT_TRUE(r.ParseStanza(detail.get()));
    EXPECT_EQ(r.roomId, "kept");
    EXPECT_EQ(r.room.id, room);
    EXPECT_EQ(r.room.createTime, "t");
    auto added = parse("<iq id='Q' to='me' from='" + room +
                       "' type='result'><action><id>r1</id><name>N</name>"
                       "<createTime>t</createTime></action></iq>");
    // An answer to a creation does set the room id, since the caller could not know it beforehand.
    // The creation time is not read here, although the stanza is the same as the one for the
    // detail answer.
    IMRoomAddData add;
    ASSERT_TRUE(add.ParseStanza(added.get()));
    EXPECT_EQ(add.roomId, room);
    EXPECT_EQ(add.room.id, room);
    EXPECT_EQ(add.room.createTime, "");
    // The error comes from the room's jid, yet the room id stays empty, so a failed creation does
    // not look like an existing room.
    auto error =
        parse("<iq id='Q' to='me' from='" + room + "' type='error'><error code='409' description='x'/></iq>");
    IMRoomAddData failed;
    ASSERT_TRUE(failed.ParseStanza(error.get()));
    EXPECT_EQ(failed.errorCode, 409);
    EXPECT_EQ(failed.roomId, "");
}

TEST_F(IMRoomRecordsTest, memberListLogsShortJidsAndKeepsThem)
{
    // The two lengths sit on either side of the limit: 17 characters are reported as invalid and
    // 18 are not.
    std::string shortJid = "12345678901234567"; // 17 characters
    std::string longJid = "123456789012345678"; // 18 characters
    auto answer = parse("<iq id='Q' to='me' from='" + room +
                        "' type='result'><action><list>"
                        "<object><jid>" +
                        shortJid +
                        "</jid><name>S</name><role>admin</role></object>"
                        "<object><jid>" +
                        longJid + "</jid><name>L</name></object></list></action></iq>");
    IMRoomMemberListData r;
    ASSERT_TRUE(r.ParseStanza(answer.get()));
    // A jid that is reported is still kept in the list; the check only logs.
    ASSERT_EQ(r.members.size(), 2u);
    EXPECT_EQ(r.members[0].role, "admin");
    EXPECT_EQ(r.members[1].name, "L");
    auto lines = logLines();
    EXPECT_TRUE(ovtest::logHasLine(lines, {"Invalid Jid, object stanza: "}));
    EXPECT_TRUE(ovtest::logHasLine(lines, {shortJid}));
    // The short jid is a prefix of the long one, so the match above could also come from a line
    // about the long jid. This check rules that out.
    EXPECT_FALSE(ovtest::logHasLine(lines, {longJid}));
}

TEST_F(IMRoomRecordsTest, pushesAreReadOnlyFromMessages)
{
    auto update = parse("<message id='1' to='me' from='" + room +
                        "' type='normal'><action class='room' "
                        "method='update'><name>New</name><sender>5@" +
                        d +
                        "</sender><sendername>F</sendername>"
                        "</action></message>");
    IMRoomUpdateData r;
    ASSERT_TRUE(r.ParseStanza(update.get()));
    // In a push the room is known from the sender of the message, and it fills both the record's
    // room id and the room entry.
    EXPECT_EQ(r.roomId, room);
    EXPECT_EQ(r.room.id, room);
    EXPECT_EQ(r.room.name, "New");
    EXPECT_EQ(r.sender, "5@" + d);
    // The same kind of content in an iq result is a reply to an own request, not a push, so the
    // name is left unread.
    auto reply =
        parse("<iq id='1' to='me' from='" + room + "' type='result'><action><name>X</name></action></iq>");
    IMRoomUpdateData own;
    ASSERT_TRUE(own.ParseStanza(reply.get()));
    EXPECT_EQ(own.room.name, "");

    // Receivers become member jids in the order of the stanza. The second has no role and is kept
    // all the same.
    auto add = parse("<message id='2' to='me' from='" + room +
                     "'><action class='member' method='add'>"
                     "<sender>s</sender><list><object><receiver>a</receiver><role>member</role></object>"
                     "<object><receiver>b</receiver></object></list></action></message>");
    IMRoomMemberAddData members;
    ASSERT_TRUE(members.ParseStanza(add.get()));
    ASSERT_EQ(members.members.size(), 2u);
    EXPECT_EQ(members.members[1].jid, "b");
    EXPECT_EQ(members.sender, "s");

    // The count is not a number and reads as 0, while the receiver and the room are still taken.
    auto remove = parse("<message id='3' to='me' from='" + room +
                        "'><action class='member' method='remove'>"
                        "<receiver>a</receiver><count>x</count></action></message>");
    IMRoomMemberRemoveData removed;
    ASSERT_TRUE(removed.ParseStanza(remove.get()));
    EXPECT_EQ(removed.receiver, "a");
    EXPECT_EQ(removed.count, 0);
    EXPECT_EQ(removed.roomId, room);

    // The action carries no data, so the sender of the message is the sole source of the room id.
    auto gone =
        parse("<message id='4' to='me' from='" + room + "'><action class='room' method='remove'/></message>");
    IMRoomRemoveData roomGone;
    ASSERT_TRUE(roomGone.ParseStanza(gone.get()));
    EXPECT_EQ(roomGone.roomId, room);
}

TEST_F(IMRoomRecordsTest, alertDetailMapsByJid)
{
    // The jid "b" appears twice with different values, and only "a" has a vibrate element.
    auto answer = parse("<iq id='Q' to='me' from='profile." + d +
                        "' type='result'><action><list>"
                        "<object><jid>b</jid><alert>true</alert></object>"
                        "<object><jid>a</jid><alert>false</alert><vibrate>true</vibrate></object>"
                        "<object><jid>b</jid><alert>false</alert></object></list></action></iq>");
    IMRoomAlertDetailData r;
    ASSERT_TRUE(r.ParseStanza(answer.get()));
    // The later entry wins, so "b" ends as false.
    EXPECT_EQ(r.alerts, (std::map<std::string, bool>{{"a", false}, {"b", false}}));
    // A jid without a vibrate element gets no entry, which keeps "not given" apart from false.
    EXPECT_EQ(r.vibrations, (std::map<std::string, bool>{{"a", true}}));
}

struct PushCase {
    const char* label;
    std::string action;
    int subType; // -1: none
};

class IMRoomRecordsFactoryTest : public StanzaTestKit, public ::testing::WithParamInterface<PushCase> {};

TEST_P(IMRoomRecordsFactoryTest, recognisedPushes)
{
    // The stanza has no id, sender or type, so the factory is shown to depend on the action alone.
    auto stanza = parse("<message>" + GetParam().action + "</message>");
    expectRecord(CreateRoomDataFromMessage(stanza.get()), 14000, GetParam().subType);
}

// Class and method must form a known pair: "update" yields a record for a room but none for a
// member. The numbers are the subtypes expected on the records.
INSTANTIATE_TEST_SUITE_P(
    Pushes, IMRoomRecordsFactoryTest,
    ::testing::Values(PushCase{"roomUpdate", "<action class='room' method='update'/>", 2},
                      PushCase{"roomRemove", "<action class='room' method='remove'/>", 4},
                      PushCase{"memberAdd", "<action class='member' method='add'/>", 7},
                      PushCase{"memberRemove", "<action class='member' method='remove'/>", 8},
                      PushCase{"memberUpdate", "<action class='member' method='update'/>", -1},
                      PushCase{"noMethod", "<action class='room'/>", -1}, PushCase{"noAction", "", -1}),
    [](const ::testing::TestParamInfo<PushCase>& info) { return std::string(info.param.label); });

} // namespace

} // namespace im_room_records_test
