/*
 * Checks that each kind of chat message record writes the expected stanza and reads its own
 * content back. The parameterised suite sends a filled record through the round trip into a blank
 * one of the same class, compares the common fields, then lets the case compare the rest. The wire
 * tests after it pin the exact XML text for kinds with special rules. They rely on two helpers
 * that must agree on id, recipient and type.
 */
#include "core/im/IMMsgRecords.h"

#include "StanzaTestKit.h"
#include "core/im/IMDomain.h"
#include "core/im/IMJid.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace im_msg_records_test {

namespace {

// Copied once before main runs, so a later change of the service domain would not reach the
// expected strings.
const std::string d = IMDomain::Service();

// Holds functions instead of records, because gtest copies its parameters and a unique_ptr cannot
// be copied. Each run therefore also starts from fresh records.
struct RoundTripCase {
    const char* label;
    std::function<std::unique_ptr<IMDataMsg>()> make;  // a filled record
    std::function<std::unique_ptr<IMDataMsg>()> blank; // the same class, empty
    std::function<void(const IMDataMsg& sent, const IMDataMsg& read)> check;
};

// Wraps callbacks written for one concrete record type into the common IMDataMsg form, so that
// different kinds fit into one parameter list.
template <typename T>
RoundTripCase rt(const char* label, std::function<void(T&)> fill,
                 std::function<void(const T&, const T&)> check)
{
    return RoundTripCase{label,
                         [fill]() {
                             auto r = std::make_unique<T>();
                             r->to = "20000@" + d;
                             r->type = "chat";
                             // The fill callback runs after the defaults, so a case may replace
                             // the recipient or the type.
                             fill(*r);
                             return std::unique_ptr<IMDataMsg>(std::move(r));
                         },
                         []() { return std::unique_ptr<IMDataMsg>(std::make_unique<T>()); },
                         [check](const IMDataMsg& a, const IMDataMsg& b) {
                             // The downcasts hold because make and blank of the same case both
                             // create a T.
                             check(static_cast<const T&>(a), static_cast<const T&>(b));
                         }};
}

class IMMsgRecordsTest : public StanzaTestKit, public ::testing::WithParamInterface<RoundTripCase> {};

TEST_P(IMMsgRecordsTest, contentSurvivesTheWire)
{
    auto sent = GetParam().make();
    auto read = GetParam().blank();
    ASSERT_TRUE(roundTrip(*sent, *read));
    EXPECT_EQ(read->id, sent->id);
    EXPECT_EQ(read->mime, sent->mime);
    EXPECT_EQ(read->subType, sent->subType);
    // No case sets a sender. The value read back is the own jid, which was added while the stanza
    // was written.
    EXPECT_EQ(read->from, kOwnJid);
    EXPECT_TRUE(read->ask);
    GetParam().check(*sent, *read);
}

// Labels become part of the test names, so they must be unique and use only letters, digits and
// underscores. The text body contains "]]>", which would end a CDATA section early if it were
// written unchanged.
INSTANTIATE_TEST_SUITE_P(
    Kinds, IMMsgRecordsTest,
    ::testing::Values(
        rt<IMTextMsgData>(
            "text", [](IMTextMsgData& r) { r.body = "a<b ]]> & \"q\" 中文"; },
            [](const IMTextMsgData& a, const IMTextMsgData& b) { EXPECT_EQ(b.body, a.body); }),
        rt<IMEmotionMsgData>(
            "emotion",
            [](IMEmotionMsgData& r) {
                r.emotionName = "smile";
                // The ampersand has to be escaped on the way out and restored on the way in.
                r.url = "http://x/e.gif?a=1&b=2";
            },
            [](const IMEmotionMsgData& a, const IMEmotionMsgData& b) {
                EXPECT_EQ(b.emotionName, a.emotionName);
                EXPECT_EQ(b.url, a.url);
            }),
        rt<IMUserCardData>(
            "userCard",
            [](IMUserCardData& r) {
                // Above 2147483647, the largest signed 32-bit value, so the uid must be read as
                // unsigned.
                r.uid = 4000000000u;
                r.userName = "Wang <W>";
                r.mobile = "138";
                r.sex = -1;
                r.signature = "it's";
                r.url = "u";
            },
            [](const IMUserCardData& a, const IMUserCardData& b) {
                EXPECT_EQ(b.uid, a.uid);
                EXPECT_EQ(b.userName, a.userName);
                EXPECT_EQ(b.mobile, a.mobile);
                EXPECT_EQ(b.sex, a.sex);
                EXPECT_EQ(b.signature, a.signature);
                EXPECT_EQ(b.url, a.url);
            }),
        rt<IMOrgCardData>(
            "orgCard",
            [](IMOrgCardData& r) {
                r.uid = 3;
                r.userName = "n";
                r.tel = "010";
                r.position = "dev";
                r.email = "a@b";
                r.isInvite = true;
                r.org_name = "Org";
                r.org_info = "info";
                // JSON travels as plain text inside the stanza, so its quotes must come back
                // unchanged.
                r.custom_data = "{\"CustomList\":[]}";
            },
            [](const IMOrgCardData& a, const IMOrgCardData& b) {
                EXPECT_EQ(b.uid, a.uid);
                EXPECT_EQ(b.tel, a.tel);
                EXPECT_EQ(b.position, a.position);
                EXPECT_EQ(b.email, a.email);
                EXPECT_TRUE(b.isInvite);
                // Only the invite flag was set, which shows that the two flags are not mixed up on
                // reading.
                EXPECT_FALSE(b.isRegister);
                EXPECT_EQ(b.org_name, a.org_name);
                EXPECT_EQ(b.org_info, a.org_info);
                EXPECT_EQ(b.custom_data, a.custom_data);
            }),
        rt<IMFileData>(
            "file",
            [](IMFileData& r) {
                // Size and expiry both exceed 32 bits, so a narrower parse on either side would
                // fail the comparison.
                r.file = IMData::file_t{"report.pdf", "F1", "H1", 5000000000LL, 1800000000000ULL};
            },
            [](const IMFileData& a, const IMFileData& b) {
                EXPECT_EQ(b.file.name, a.file.name);
                EXPECT_EQ(b.file.fileId, a.file.fileId);
                EXPECT_EQ(b.file.hash, a.file.hash);
                EXPECT_EQ(b.file.size, a.file.size);
                EXPECT_EQ(b.file.expires, a.file.expires);
            }),
        rt<IMImageData>(
            "image",
            [](IMImageData& r) {
                r.fileName = "a.jpg";
                r.url = "http://h/a.jpg";
                r.size = 1234;
                r.isOriginal = 1;
            },
            [](const IMImageData& a, const IMImageData& b) {
                EXPECT_EQ(b.fileName, a.fileName);
                EXPECT_EQ(b.url, a.url);
                EXPECT_EQ(b.size, a.size);
                EXPECT_EQ(b.isOriginal, 1);
            }),
        rt<IMAudioData>(
            "audio",
            [](IMAudioData& r) {
                r.fileName = "v.amr";
                r.url = "http://h/v.amr";
                r.size = 99;
                r.duration = 7;
            },
            [](const IMAudioData& a, const IMAudioData& b) {
                EXPECT_EQ(b.fileName, a.fileName);
                EXPECT_EQ(b.url, a.url);
                EXPECT_EQ(b.size, a.size);
                EXPECT_EQ(b.duration, a.duration);
            }),
        rt<IMHtmlMsgData>(
            "html",
            [](IMHtmlMsgData& r) {
                r.title = "T";
                r.file = "http://h/b.html";
            },
            [](const IMHtmlMsgData& a, const IMHtmlMsgData& b) {
                EXPECT_EQ(b.file, a.file);
                EXPECT_EQ(b.title, ""); // only the file is read back
            }),
        rt<IMReminderMsgData>(
            "reminder", [](IMReminderMsgData& r) { r.body = "meet at 3"; },
            [](const IMReminderMsgData& a, const IMReminderMsgData& b) { EXPECT_EQ(b.body, a.body); })),
    [](const ::testing::TestParamInfo<RoundTripCase>& info) { return std::string(info.param.label); });

class IMMsgRecordsWireTest : public StanzaTestKit {};

// Builds the opening tag shared by the expected texts. The attributes stand in alphabetical order
// because the comparison is on exact text, and the id, recipient and type must match what chatTo
// sets.
const std::string head(const char* mime)
{
    return std::string("<message ask=\"true\" from=\"10086@") + d + "\" id=\"M1\" mime=\"" + mime +
           "\" to=\"20000@" + d + "\" type=\"chat\">";
}

// Gives a record the fixed id and addresses that head spells out, leaving the content to the test.
template <typename T> T chatTo()
{
    T r;
    r.id = "M1";
    r.to = "20000@" + d;
    r.type = "chat";
    return r;
}

TEST_F(IMMsgRecordsWireTest, textBodyWithMarkupGoesInCData)
{
    auto r = chatTo<IMTextMsgData>();
    // The '<' makes the writer use a CDATA section instead of plain text.
    r.body = "a<b";
    EXPECT_EQ(wire(r),
              head("text/plain") + "<sendername></sendername><body><![CDATA[a<b]]></body></message>");
}

TEST_F(IMMsgRecordsWireTest, imageUrlQueryBecomesThumbnailSize)
{
    auto r = chatTo<IMImageData>();
    r.fileName = "a.jpg";
    // The url is split at the '?': the part before it stays in url, and the value 120 moves to its
    // own thumbnail_size attribute. The ".jpg" name comes out with the mime type image/jpeg.
    r.url = "http://h/a.jpg?thumbnail_size=120";
    r.size = 5;
    EXPECT_EQ(wire(r),
              head("image/*") +
                  "<sendername></sendername><file isOriginal=\"0\" mime-type=\"image/jpeg\" name=\"a.jpg\" "
                  "size=\"5\" thumbnail_size=\"120\" url=\"http://h/a.jpg\"/></message>");
    // A query without '=' is still cut off the url, but it has no value to pass on, so no
    // thumbnail_size is written.
    r.url = "http://h/a.jpg?raw";
    auto noEq = r.BuildStanza()->GetChild("file");
    EXPECT_EQ(noEq->AttributeText("url"), "http://h/a.jpg");
    EXPECT_EQ(noEq->GetAttribute("thumbnail_size"), nullptr);
    r.url = "http://h/a.jpg";
    EXPECT_EQ(r.BuildStanza()->GetChild("file")->GetAttribute("thumbnail_size"), nullptr);
}

TEST_F(IMMsgRecordsWireTest, htmlBulletinForwardOnlyWhenForwarded)
{
    auto r = chatTo<IMHtmlMsgData>();
    r.title = "T";
    r.file = "F";
    // The body is a fixed notice telling users of old clients to upgrade, while the real content
    // sits in title and file. With no forward source set, no forward element appears.
    EXPECT_EQ(wire(r),
              head("text/html") +
                  "<sendername></"
                  "sendername><body>您收到一条公告，旧版Orvan不支持显示，请升级至新版Orvan查看。</body>"
                  "<title>T</title><file>F</file></message>");
    // The source is given as a numeric uid and written as a jid.
    r.forwardSource = 77;
    r.forwardName = "Zhao";
    auto forward = r.BuildStanza()->GetChild("forward");
    ASSERT_TRUE(forward);
    EXPECT_EQ(forward->GetChildText("source"), UidToJid(77));
    EXPECT_EQ(forward->GetChildText("name"), "Zhao");
}

TEST_F(IMMsgRecordsWireTest, transferDoneNoteIsAlwaysAChat)
{
    IMP2PFTDoneSyncData r;
    r.id = "M1";
    r.to = "20000@" + d;
    // Set to a group type on purpose: the expected head still says "chat", so the record overrides
    // the caller's choice.
    r.type = "groupchat";
    r.fileName = "a.txt";
    r.fileSize = 10;
    r.syncSenderName = "Me";
    EXPECT_EQ(wire(r),
              head("common/notice") +
                  "<sendername></sendername><body><![CDATA[文件:\"a.txt\"已在PC端接发完毕。]]></body>"
                  "<folder name=\"\" size=\"0\"/><file name=\"a.txt\" size=\"10\"/>"
                  "<sendername>Me</sendername></message>");
    IMP2PFTDoneSyncData read;
    ASSERT_TRUE(roundTrip(r, read));
    EXPECT_EQ(read.fileName, "a.txt");
    EXPECT_EQ(read.fileSize, 10);
    // The stanza has two sendername children, the empty common one first and "Me" at the end.
    // Reading back yields the empty one.
    EXPECT_EQ(read.syncSenderName, "");
    // The sender never set a body. It was composed from the file name while writing and comes back
    // as ordinary text.
    EXPECT_EQ(read.body, "文件:\"a.txt\"已在PC端接发完毕。");
}

TEST_F(IMMsgRecordsWireTest, contentIsNotReadFromAnErrorOrAnAck)
{
    auto error = parse("<message id='1' to='a' from='b' type='error' mime='text/plain'><body>x</body>"
                       "<error code='404' description='gone'/></message>");
    IMTextMsgData data;
    // Parsing an error stanza succeeds but takes the error code alone. The body stays empty
    // although the stanza carries one.
    ASSERT_TRUE(data.ParseStanza(error.get()));
    EXPECT_EQ(data.errorCode, 404);
    EXPECT_EQ(data.body, "");
    // A missing file child is no parse failure either; the file fields keep their defaults.
    auto missing = parse("<message id='1' to='a' from='b' type='chat' mime='common/file'/>");
    IMFileData file;
    ASSERT_TRUE(file.ParseStanza(missing.get()));
    EXPECT_EQ(file.file.size, 0);
}

} // namespace

} // namespace im_msg_records_test
