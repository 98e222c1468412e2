/*
 * Checks the chat message records from three sides: the JSON lists they carry, the choice of class
 * by mime, and the stanza they build and read. The list tests call the build and parse functions
 * directly, then later tests send the same lists through whole messages. The mime table works on
 * parsed XML and compares dynamic types. The remaining tests show how the message type and the
 * address decide which extra elements are written and where the sender is taken from.
 */
#include "core/im/IMDataMsg.h"

#include "StanzaTestKit.h"
#include "core/cms/CoreGlobals.h"
#include "core/im/IMDomain.h"
#include "core/im/IMMsgRecords.h"

#include <gtest/gtest.h>

#include <json/json.h>

#include <memory>
#include <typeinfo>

namespace im_data_msg_test {

namespace {

class IMDataMsgTest : public StanzaTestKit {};

const std::string d = IMDomain::Service();

// Feeds the output of BuildAtListJson back into ParseAtListJson. The uid is written as a JSON
// string, and the name with a quote in it shows that escaping survives the trip. An empty list
// becomes the JSON null with a newline, not an empty array.
TEST_F(IMDataMsgTest, mentionListRoundTripsAndNullWhenEmpty)
{
    std::string json = BuildAtListJson({5, 12}, {"a", "b\"c"});
    Json::Value root;
    ASSERT_TRUE(Json::Reader().parse(json, root));
    ASSERT_TRUE(root.isArray());
    EXPECT_EQ(root[0]["uid"].asString(), "5");
    std::vector<uint32_t> uids;
    std::vector<std::string> names;
    ParseAtListJson(json, uids, names);
    EXPECT_EQ(uids, (std::vector<uint32_t>{5, 12}));
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b\"c"}));
    EXPECT_EQ(BuildAtListJson({}, {}), "null\n");
}

TEST_F(IMDataMsgTest, mentionListSkipsNumericIdsAndBadTexts)
{
    // Filled beforehand to show that parsing appends: the entry 1/keep must survive all four
    // calls, including those with unusable text.
    std::vector<uint32_t> uids{1};
    std::vector<std::string> names{"keep"};
    ParseAtListJson("[]", uids, names);
    ParseAtListJson("not json", uids, names);
    ParseAtListJson("{\"uid\":\"2\",\"name\":\"x\"}", uids, names);
    // Only the middle entry counts: uid 3 is a number instead of a string, and uid 5 has no name.
    // An entry is dropped whole, so both vectors keep the same length and index.
    ParseAtListJson("[{\"uid\":3,\"name\":\"n\"},{\"uid\":\"4\",\"name\":\"m\"},{\"uid\":\"5\"}]", uids,
                    names);
    EXPECT_EQ(uids, (std::vector<uint32_t>{1, 4}));
    EXPECT_EQ(names, (std::vector<std::string>{"keep", "m"}));
}

// The three parse calls share one pair of vectors, so the expected result 7, 9, 5 is the sum of
// them. Unlike in the mention list, a numeric uid is accepted here; -1 does not fit an unsigned id
// and is skipped, as is the entry without a name.
TEST_F(IMDataMsgTest, recipientListReadsBackWhatItWrites)
{
    std::vector<uint32_t> uids;
    std::vector<std::string> names;
    ParseIncludeJson(BuildIncludeJson({7, 9}, {"x", "y"}), uids, names);
    ParseIncludeJson(
        "{\"includembr\":[{\"uid\":5,\"name\":\"z\"},{\"uid\":-1,\"name\":\"neg\"},{\"uid\":6}]}", uids,
        names);
    ParseIncludeJson("{\"other\":[]}", uids, names);
    EXPECT_EQ(uids, (std::vector<uint32_t>{7, 9, 5}));
    EXPECT_EQ(names, (std::vector<std::string>{"x", "y", "z"}));
    Json::Value root;
    ASSERT_TRUE(Json::Reader().parse(BuildIncludeJson({}, {}), root));
    // Holds whether the key is absent or set to null, because indexing a JSON object with a
    // missing key also yields null.
    EXPECT_TRUE(root["includembr"].isNull());
}

struct MimeCase {
    const char* label;
    std::string xml;
    const std::type_info* kind; // null: no record
};

// Separate from IMDataMsgTest because GetParam works only in value-parameterized tests, while that
// fixture serves plain TEST_F cases.
class IMDataMsgMimeTest : public StanzaTestKit, public ::testing::WithParamInterface<MimeCase> {};

TEST_P(IMDataMsgMimeTest, recordClassFollowsTheMime)
{
    auto stanza = parse(GetParam().xml);
    ASSERT_TRUE(stanza);
    std::unique_ptr<IMData> record(CreateMsgDataByMime(stanza.get()));
    if (!GetParam().kind) {
        EXPECT_FALSE(record);
        return;
    }
    ASSERT_TRUE(record);
    const auto& made = *record;
    EXPECT_EQ(typeid(made), *GetParam().kind);
}

INSTANTIATE_TEST_SUITE_P(
    Mimes, IMDataMsgMimeTest,
    ::testing::Values(
        MimeCase{"noType", "<message mime='text/plain'/>", nullptr},
        MimeCase{"noMime", "<message type='chat'/>", &typeid(IMTextMsgData)},
        MimeCase{"text", "<message type='chat' mime='text/plain'/>", &typeid(IMTextMsgData)},
        MimeCase{"emotion", "<message type='chat' mime='emotion/*'/>", &typeid(IMEmotionMsgData)},
        MimeCase{"userCard",
                 "<message type='chat' mime='text/vcard'><file mime-type='vcard/common'/></message>",
                 &typeid(IMUserCardData)},
        MimeCase{"orgCard", "<message type='chat' mime='text/vcard'><file mime-type='vcard/org'/></message>",
                 &typeid(IMOrgCardData)},
        MimeCase{"personCard",
                 "<message type='chat' mime='text/vcard'><file mime-type='vcard/person'/></message>",
                 nullptr},
        MimeCase{"file", "<message type='chat' mime='common/file'/>", &typeid(IMFileData)},
        MimeCase{"image", "<message type='chat' mime='image/*'/>", &typeid(IMImageData)},
        MimeCase{"imageConcrete", "<message type='chat' mime='image/jpeg'/>", nullptr},
        MimeCase{"audio", "<message type='chat' mime='audio/*'/>", &typeid(IMAudioData)},
        MimeCase{"html", "<message type='bulletin' mime='text/html'/>", &typeid(IMHtmlMsgData)},
        MimeCase{"reminder", "<message type='chat' mime='common/reminder'/>", &typeid(IMReminderMsgData)},
        MimeCase{"notice", "<message type='chat' mime='common/notice'/>", nullptr}),
    [](const ::testing::TestParamInfo<MimeCase>& info) { return std::string(info.param.label); });

TEST_F(IMDataMsgTest, onlyTheCustomerServiceChatCarriesMetadata)
{
    // Sets the version shared by the whole process before the stanza is built, so that the
    // expected text 3.2.1 is known.
    SetAppVersionGlobals(3, 2, 1);
    IMTextMsgData toService;
    toService.to = IMDomain::CustomerService();
    toService.type = "chat";
    auto stanza = toService.BuildStanza();
    auto meta = stanza->GetChild("metadata");
    ASSERT_TRUE(meta);
    EXPECT_EQ(meta->AttributeText("hardware"), "PC");
    EXPECT_EQ(meta->AttributeText("appversion"), "3.2.1");
    EXPECT_EQ(meta->AttributeText("deviceid"), GetDeviceId());
    EXPECT_EQ(meta->AttributeText("os"), GetOSIdentifier());
    // Same type as before with an ordinary user as recipient, so the address alone accounts for
    // the missing metadata.
    IMTextMsgData toUser;
    toUser.to = "5@" + d;
    toUser.type = "chat";
    EXPECT_FALSE(toUser.BuildStanza()->GetChild("metadata"));
}

TEST_F(IMDataMsgTest, commonPartByRoomKind)
{
    IMTextMsgData group;
    group.id = "G1";
    group.to = "r@conference." + d;
    group.type = "groupchat";
    group.senderName = "Li";
    // The whole text is compared, so it also pins what is left out: no mention element appears
    // while atUids is empty, yet the empty body is still written.
    EXPECT_EQ(wire(group), "<message ask=\"true\" from=\"10086@" + d +
                               "\" id=\"G1\" mime=\"text/plain\" to=\"r@conference." + d +
                               "\" type=\"groupchat\"><sendername>Li</sendername><body></body></message>");
    // The two lists run in parallel, with the name at an index belonging to the uid at that index.
    group.atUids = {1, 2};
    group.atNames = {"a", "b"};
    IMTextMsgData read;
    ASSERT_TRUE(roundTrip(group, read));
    EXPECT_EQ(read.atUids, group.atUids);
    EXPECT_EQ(read.atNames, group.atNames);

    IMTextMsgData bulletin;
    bulletin.to = "3@bulletin." + d;
    bulletin.type = "bulletin";
    bulletin.groupId = 3;
    // The ampersand is special in XML, so this also checks that such a name comes back unchanged.
    bulletin.groupName = "R&D";
    IMTextMsgData readBulletin;
    ASSERT_TRUE(roundTrip(bulletin, readBulletin));
    EXPECT_EQ(readBulletin.groupId, 3u);
    EXPECT_EQ(readBulletin.groupName, "R&D");

    IMTextMsgData mass;
    mass.to = "abc@" + d;
    mass.type = "masschat";
    mass.massUids = {8};
    mass.massNames = {"m"};
    IMTextMsgData readMass;
    ASSERT_TRUE(roundTrip(mass, readMass));
    EXPECT_EQ(readMass.massUids, mass.massUids);
    // Even without recipients a masschat carries the include element, unlike the mention list of a
    // group message.
    auto empty = IMTextMsgData();
    empty.type = "masschat";
    EXPECT_TRUE(empty.BuildStanza()->GetChild("include"));
}

// In a one-to-one chat the from attribute is the sender and the sender child is ignored, here with
// the value other. In a group chat from names the room, so the child supplies the person. The
// timestamp 1700000000001 does not fit in 32 bits.
TEST_F(IMDataMsgTest, receivedCommonPart)
{
    auto chat = parse(
        "<message id='1' to='a' from='9@" + d +
        "/pc' type='chat' echo='true' mime='text/plain'>"
        "<sender>other</sender><sendername>N</sendername><timestamp>1700000000001</timestamp></message>");
    IMTextMsgData data;
    ASSERT_TRUE(data.ParseStanza(chat.get()));
    EXPECT_EQ(data.sender, "9@" + d + "/pc");
    EXPECT_TRUE(data.echo);
    EXPECT_EQ(data.senderName, "N");
    EXPECT_EQ(data.timestamp, 1700000000001ULL);
    auto group = parse("<message id='1' to='a' from='r@conference." + d +
                       "' type='groupchat'>"
                       "<sender>7@" +
                       d + "</sender><atail>not json</atail></message>");
    IMTextMsgData groupData;
    ASSERT_TRUE(groupData.ParseStanza(group.get()));
    EXPECT_EQ(groupData.sender, "7@" + d);
    // An unreadable mention list costs only the mentions; the message itself is still accepted.
    EXPECT_TRUE(groupData.atUids.empty());
    EXPECT_FALSE(groupData.echo);
    // The header is complete, so it is the type ack that makes the text record refuse this stanza.
    auto ack = parse("<message id='1' to='a' from='" + d + "' type='ack'/>");
    IMTextMsgData ackData;
    EXPECT_FALSE(ackData.ParseStanza(ack.get()));
}

// The JSON reader throws past its depth limit: a peer's message must not.
TEST_F(IMDataMsgTest, listsNestedBeyondTheReadersDepthReadAsNoList)
{
    // The brackets balance, making this well-formed JSON; depth is the one thing that can stop the
    // reader. Both list parsers are tried, since mentions and recipients arrive in different
    // elements.
    const std::string deep = std::string(5000, '[') + std::string(5000, ']');
    auto group = parse("<message id='1' to='a' from='r@conference." + d +
                       "' type='groupchat'><sender>7@" + d + "</sender><atail>" + deep +
                       "</atail></message>");
    IMTextMsgData groupData;
    ASSERT_TRUE(groupData.ParseStanza(group.get()));
    EXPECT_TRUE(groupData.atUids.empty());
    auto mass = parse("<message id='2' to='a' from='9@" + d + "/pc' type='masschat'><include>{\"includembr\":" +
                      deep + "}</include></message>");
    IMTextMsgData massData;
    ASSERT_TRUE(massData.ParseStanza(mass.get()));
    EXPECT_TRUE(massData.massUids.empty());
}

} // namespace

} // namespace im_data_msg_test
