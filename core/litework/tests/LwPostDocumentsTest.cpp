/*
 * Checks the JSON texts that LwPostDocuments builds for a work, a reply and a task schedule. The
 * tests parse the produced text back and compare JSON values, so key order and spacing do not
 * matter. bigFile and kFileEntry belong together: the first is an attachment record, the second
 * its expected JSON, and a change to one needs the same change in the other.
 */
#include "core/litework/LwPostDocuments.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <memory>

namespace lw_post_documents_test {
namespace {

Json::Value parse(const std::string& text)
{
    Json::Value root;
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    // A parse failure is reported with the text but does not stop the test, because EXPECT_TRUE is
    // not fatal; the comparisons that follow then run on whatever root holds.
    EXPECT_TRUE(reader->parse(text.data(), text.data() + text.size(), &root, &errors)) << text;
    return root;
}

Orvan::FileInfo bigFile()
{
    Orvan::FileInfo file;
    file.trans_id = "T1";
    file.file_name = "film.mkv";
    file.file_md5 = "ab12";
    // 5000000000 exceeds the 32-bit maximum of 4294967295, so a narrowed size would show up.
    file.file_size = 5000000000LL;
    file.server_expires = 1893456000000LL;
    file.file_path = "/home/u/film.mkv"; // local only
    file.folder_path = "/cache/liteworkfile/film.mkv";
    return file;
}

// file_path and folder_path have no key here, so a document that carried a local path would fail
// the comparison.
const char kFileEntry[] = R"({"expires":1893456000000,"fid":"T1","hash":"ab12","name":"film.mkv","size":5000000000})";

TEST(LwPostDocumentsTest, workContentCarriesTheBodyEmoticonsAndAttachmentsOnly)
{
    LWCORE::LW_ARTICLE_DATA work;
    work.from = "iOS";
    work.summary = "short";
    work.html = "<p>\"quoted\"</p>";
    work.title = "not in the document";
    work.faces = {{"f1", "smile"}, {"f2", "wink"}};
    work.files = {bigFile()};
    work.imgs = {{"i", "/p.png"}};
    const Json::Value doc = parse(LwPostDocuments::WorkContent(work));
    // JsonCpp returns member names sorted, hence the alphabetical list; the exact match also fails
    // if title or imgs slips into the document.
    EXPECT_EQ(doc.getMemberNames(), (std::vector<std::string>{"faces", "files", "from", "html", "summary", "version"}));
    EXPECT_EQ(doc["version"], "1.0.0");
    EXPECT_EQ(doc["from"], "iOS");
    EXPECT_EQ(doc["summary"], "short");
    EXPECT_EQ(doc["html"], "<p>\"quoted\"</p>");
    EXPECT_EQ(doc["faces"], parse(R"([{"id":"f1","name":"smile"},{"id":"f2","name":"wink"}])"));
    EXPECT_EQ(doc["files"], parse(std::string("[") + kFileEntry + "]"));
    EXPECT_TRUE(doc["files"][0]["size"].isInt64());
}

TEST(LwPostDocumentsTest, emptyWorkStillHasEmptyLists)
{
    const Json::Value doc = parse(LwPostDocuments::WorkContent(LWCORE::LW_ARTICLE_DATA()));
    // isArray is needed beside empty: a missing key reads as null, and empty is true for null as
    // well.
    EXPECT_TRUE(doc["faces"].isArray() && doc["faces"].empty());
    EXPECT_TRUE(doc["files"].isArray() && doc["files"].empty());
    EXPECT_EQ(doc["from"], "pc");
}

TEST(LwPostDocumentsTest, replyContentListsImagesMentionsByUidAndAttachments)
{
    LWCORE::LW_REPLY_DATA reply;
    reply.from = "Android";
    reply.html = "<p>hi</p>";
    // b before a shows that the images keep their order and are not sorted.
    reply.imgs = {"https://i.test/b.png", "https://i.test/a.png"};
    // The map sorts uids as numbers, giving 4, 30, 3000000000; sorted as text, 4 would come last.
    // 3000000000 is also above the signed 32-bit maximum of 2147483647.
    reply.ats = {{3000000000u, "Big"}, {30, "Thirty"}, {4, "Four"}};
    reply.files = {bigFile()};
    reply.touid = 9; // travels as an attribute, not in the content
    const Json::Value doc = parse(LwPostDocuments::ReplyContent(reply));
    EXPECT_EQ(doc.getMemberNames(), (std::vector<std::string>{"ats", "files", "from", "html", "imgs", "version"}));
    EXPECT_EQ(doc["from"], "Android");
    EXPECT_EQ(doc["imgs"], parse(R"([{"url":"https://i.test/b.png"},{"url":"https://i.test/a.png"}])"));
    EXPECT_EQ(doc["ats"],
              parse(R"([{"name":"Four","uid":4},{"name":"Thirty","uid":30},{"name":"Big","uid":3000000000}])"));
    EXPECT_EQ(doc["files"], parse(std::string("[") + kFileEntry + "]"));
}

struct ScheduleCase {
    const char* label;
    int64_t expires;
    int32_t advance;
    const char* expected;
};

class LwTaskScheduleTest : public ::testing::TestWithParam<ScheduleCase> {};

TEST_P(LwTaskScheduleTest, deadlineTravelsAsDecimalText)
{
    EXPECT_EQ(parse(LwPostDocuments::TaskSchedule(GetParam().expires, GetParam().advance)),
              parse(GetParam().expected));
}

// A deadline of 0 is still written, as the text 0, and an advance of -1 passes through unchanged.
// INT64_MAX needs more digits than a double holds exactly, so a detour through floating point
// would alter it.
INSTANTIATE_TEST_SUITE_P(
    Schedules, LwTaskScheduleTest,
    ::testing::Values(ScheduleCase{"none", 0, 0, R"({"advance_time":0,"expires":"0"})"},
                      ScheduleCase{"beyond32Bits", 1893456000000LL, 900, R"({"advance_time":900,"expires":"1893456000000"})"},
                      ScheduleCase{"largest", INT64_MAX, -1, R"({"advance_time":-1,"expires":"9223372036854775807"})"}),
    [](const ::testing::TestParamInfo<ScheduleCase>& info) { return std::string(info.param.label); });

} // namespace
} // namespace lw_post_documents_test
