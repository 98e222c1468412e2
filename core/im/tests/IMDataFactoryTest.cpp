/*
 * Runs a table of XML messages through CreateIMDataFromMessage and checks which record class comes
 * back, or that none does. A row is parsed into a stanza, handed to the factory, and the dynamic
 * type of the result is compared with the type_info in the row. Several rows repeat an accepted
 * message with another sender, so a refusal can be traced to the address alone. The contents of
 * the records are not looked at.
 */
#include "core/im/IMDataFactory.h"

#include "StanzaTestKit.h"
#include "core/im/IMDomain.h"
#include "core/im/IMMsgRecords.h"
#include "core/im/IMOfflineRecords.h"
#include "core/im/IMP2PRecords.h"
#include "core/im/IMRoomRecords.h"
#include "core/im/IMStateRecords.h"
#include "core/im/IMUserRecords.h"

#include <gtest/gtest.h>

#include <memory>
#include <typeinfo>

namespace im_data_factory_test {

namespace {

// Must stay above profile, room and user: namespace-scope objects in one source file are
// initialised top to bottom, and those three are built from this string.
const std::string d = IMDomain::Service();

struct FactoryCase {
    // Becomes the last part of the test name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char* label;
    std::string xml;
    const std::type_info* kind; // null: no record
};

class IMDataFactoryTest : public StanzaTestKit, public ::testing::WithParamInterface<FactoryCase> {};

TEST_P(IMDataFactoryTest, picksTheRecordClass)
{
    auto stanza = parse(GetParam().xml);
    ASSERT_TRUE(stanza);
    // The factory hands over a raw pointer that is deleted here; null is an ordinary answer
    // meaning no record.
    std::unique_ptr<IMData> record(CreateIMDataFromMessage(stanza.get()));
    if (!GetParam().kind) {
        EXPECT_FALSE(record);
        return;
    }
    ASSERT_TRUE(record);
    // typeid reports the dynamic class through this reference, and the match is exact: a class
    // derived from the expected one fails.
    const auto& made = *record;
    EXPECT_EQ(typeid(made), *GetParam().kind);
}

const std::string profile = "profile." + d;
const std::string room = "r@conference." + d;
const std::string user = "5@" + d + "/pc_1";

// Values go into single-quoted attributes unescaped, so an apostrophe, an ampersand or a less-than
// sign in one would break the XML.
FactoryCase push(const char* label, const std::string& from, const std::string& type, const std::string& cls,
                 const std::string& method, const std::type_info* kind)
{
    return FactoryCase{label,
                       "<message from='" + from + "' type='" + type + "'><action class='" + cls +
                           "' method='" + method + "'/></message>",
                       kind};
}

// The sender counts as much as the action: a roster add from the profile address gives
// IMRosterAddData, while the same action from a user gives null. For activity messages the sender
// even picks the class, room against peer.
INSTANTIATE_TEST_SUITE_P(
    Messages, IMDataFactoryTest,
    ::testing::Values(
        FactoryCase{"noType", "<message from='" + user + "'/>", nullptr},
        FactoryCase{"chatNoMime", "<message type='chat' from='" + user + "'/>", &typeid(IMTextMsgData)},
        FactoryCase{"groupImage", "<message type='groupchat' mime='image/*'/>", &typeid(IMImageData)},
        FactoryCase{"chatNotice", "<message type='chat' mime='common/notice'/>", nullptr},
        FactoryCase{"recall", "<message type='require' from='" + user + "'/>", &typeid(IMPeerCallbackData)},
        FactoryCase{"roomRead", "<message type='activity' from='" + room + "'/>",
                    &typeid(IMRoomReadGrpMsgData)},
        FactoryCase{"peerRead", "<message type='activity' from='" + user + "'/>", &typeid(IMPeerReadData)},
        FactoryCase{"bulletinRead", "<message type='activity' from='3@bulletin." + d + "'/>", nullptr},
        FactoryCase{"activityNoFrom", "<message type='activity'/>", nullptr},
        push("sync", "store." + d, "sync", "offline", "update", &typeid(IMOfflineUpdateData)),
        push("syncFromUser", user, "sync", "offline", "update", nullptr),
        push("p2pAsk", user, "p2p", "p2ptunnel", "ask", &typeid(IMP2PFTAskData)),
        push("p2pOther", user, "p2p", "p2ptunnel", "bye", nullptr),
        FactoryCase{"custom", "<message type='custom' from='cms." + d + "'/>", &typeid(IMDataNotify)},
        FactoryCase{"customFromUser", "<message type='custom' from='" + user + "'/>", nullptr},
        push("userUpdate", profile, "normal", "user", "update", &typeid(IMSetUserInfoData)),
        push("rosterRequest", profile, "request", "roster", "add", &typeid(IMRosterAddData)),
        push("rosterFromUser", user, "request", "roster", "add", nullptr),
        push("roomUpdate", room, "normal", "room", "update", &typeid(IMRoomUpdateData)),
        push("memberFromUser", user, "normal", "member", "remove", nullptr),
        push("memberFromForeign", "r@conference.evil.example", "normal", "member", "add", nullptr),
        push("otherClass", profile, "normal", "weather", "update", nullptr),
        FactoryCase{"noMethod",
                    "<message type='normal' from='" + profile + "'><action class='user'/></message>",
                    nullptr},
        FactoryCase{"ackFromUser", "<message type='ack' from='" + user + "'/>", nullptr}),
    [](const ::testing::TestParamInfo<FactoryCase>& info) { return std::string(info.param.label); });

} // namespace

} // namespace im_data_factory_test
