/*
 * Checks how a bulletin is written into an HTML page as a hidden block of JSON and read back from
 * it. Encode is tested on the exact text around the block, Decode on damaged or incomplete pages,
 * and the two together on what a round trip keeps and what it changes. Most tests start from one
 * sample bulletin and change the fields they are about; the parameterized ones feed hand-written
 * pages straight to Decode.
 */
#include "core/messaging/BulletinHtmlCodec.h"

#include "core/client/tests/LogCapture.h"

#include <gtest/gtest.h>

namespace bulletin_html_codec_test {

namespace {

// Given to Decode to build the local path of an image. The extension arrives with its dot: "i1"
// and ".png" give "/acct/Image/i1.png".
std::string ImagePath(const std::string& id, const std::string& ext)
{
    return "/acct/Image/" + id + ext;
}

// The title holds quotes and the text a line break, so both need escaping in JSON. The image lists
// share the ids i1 and i2, which pair a local path with its url.
Orvan::BulletinMsgDetail SampleBulletin()
{
    Orvan::BulletinMsgDetail detail;
    detail.groupname = "Sales";
    detail.title = "Quarter \"close\"";
    detail.text = "Summary\nline two";
    detail.html = "<html><body><p>Hello</p></body></html>";
    detail.faces = {{"f1", "smile"}, {"f2", "wink"}};
    detail.img_paths = {{"i1", "/home/u/pics/a.png"}, {"i2", "/home/u/pics/b.jpg"}};
    detail.img_urls = {{"i1", "http://files/x/a.png"}, {"i2", "http://files/x/b.jpg"}};
    Orvan::FileInfo file;
    file.trans_id = "T1";
    file.file_name = "report.pdf";
    file.file_md5 = "abc123";
    // Above 4294967295, so a size cut to 32 bits anywhere on the way would show up in the round
    // trip.
    file.file_size = 5000000000LL;
    file.server_expires = 1700000000000ULL;
    detail.files = {file};
    return detail;
}

// Pins the text on both sides of the JSON. The block goes in just before "</body>", and what the
// page had after that tag, here "</html>", is not written.
TEST(BulletinHtmlCodecTest, encodesLayoutAndDropsTextAfterBody)
{
    const std::string code = BulletinHtmlCodec::Encode(SampleBulletin());
    EXPECT_EQ(0u, code.find("<html><body><p>Hello</p>\n<code style=\"display:none\">\n<bulletin>\n{"));
    const std::string tail = "}\n\n</bulletin>\n</code>\n</body>\n";
    ASSERT_GE(code.size(), tail.size());
    EXPECT_EQ(tail, code.substr(code.size() - tail.size()));
    EXPECT_EQ(std::string::npos, code.find("</html>"));
}

// Empty values are written out as [] or "" and not left out. The spaces around the colon belong to
// the expected output, so a change of JSON writer style breaks this test.
TEST(BulletinHtmlCodecTest, emptyListsStillWriteAllMembers)
{
    Orvan::BulletinMsgDetail detail;
    detail.html = "<body></body>";
    const std::string code = BulletinHtmlCodec::Encode(detail);
    for (const char* key : {"\"faces\" : []", "\"files\" : []", "\"imgs\" : []", "\"groupname\" : \"\"",
                            "\"title\" : \"\"", "\"text\" : \"\""})
        EXPECT_NE(std::string::npos, code.find(key)) << key;
}

// The search for the end of the body is case-sensitive: "</BODY>" does not count, and the result
// is an empty string plus a log line. The capture has to exist before Encode runs to catch that
// line.
TEST(BulletinHtmlCodecTest, pageWithoutBodyEndEncodesToEmptyAndLogs)
{
    cmstest::LogCapture log;
    Orvan::BulletinMsgDetail detail = SampleBulletin();
    detail.html = "<html><BODY>upper case</BODY></html>";
    EXPECT_EQ("", BulletinHtmlCodec::Encode(detail));
    EXPECT_NE(std::string::npos, log.take().find("Invalid bulletin html body without body tag."));
}

// The page comes back as the part before the hidden block with "</body>" added, so the line break
// Encode puts before the block stays and "</html>" is lost. Image paths are not the sender's: they
// are rebuilt from the id and the extension, "/home/u/pics/b.jpg" turning into
// "/acct/Image/i2.jpg".
TEST(BulletinHtmlCodecTest, roundTripKeepsFieldsAndAddsOneLineBreak)
{
    const Orvan::BulletinMsgDetail in = SampleBulletin();
    const Orvan::BulletinMsgDetail out = BulletinHtmlCodec::Decode(BulletinHtmlCodec::Encode(in), ImagePath);
    EXPECT_EQ(in.groupname, out.groupname);
    EXPECT_EQ(in.title, out.title);
    EXPECT_EQ(in.text, out.text);
    EXPECT_EQ("<html><body><p>Hello</p>\n</body>", out.html);
    EXPECT_EQ(in.faces, out.faces);
    EXPECT_EQ(in.img_urls, out.img_urls);
    const std::vector<std::pair<std::string, std::string>> paths = {{"i1", "/acct/Image/i1.png"},
                                                                    {"i2", "/acct/Image/i2.jpg"}};
    EXPECT_EQ(paths, out.img_paths);
    ASSERT_EQ(1u, out.files.size());
    EXPECT_EQ("T1", out.files[0].trans_id);
    EXPECT_EQ("report.pdf", out.files[0].file_name);
    EXPECT_EQ("abc123", out.files[0].file_md5);
    EXPECT_EQ(5000000000LL, static_cast<long long>(out.files[0].file_size));
    EXPECT_EQ(1700000000000ULL, static_cast<unsigned long long>(out.files[0].server_expires));
}

// User text may contain the very tags that close the block. A decoder stopping at the first
// "</bulletin>" in the raw text would cut the JSON inside the title, so the urls that follow are
// checked as well.
TEST(BulletinHtmlCodecTest, fieldHoldingBlockEndSurvivesRoundTrip)
{
    Orvan::BulletinMsgDetail in = SampleBulletin();
    in.title = "a </bulletin> b";
    in.text = "</code></body>";
    in.faces = {{"</bulletin>", "x"}};
    const std::string code = BulletinHtmlCodec::Encode(in);
    const Orvan::BulletinMsgDetail out = BulletinHtmlCodec::Decode(code, ImagePath);
    EXPECT_EQ(in.title, out.title);
    EXPECT_EQ(in.text, out.text);
    EXPECT_EQ(in.faces, out.faces);
    EXPECT_EQ(in.img_urls, out.img_urls);
}

// An image without a url is still written with its name but without a "url" member, and Decode
// keeps its entry with an empty url. The extension follows the url and not the name: b was written
// as "b.png" and yet comes back as "/acct/Image/b", while a, which has a url, gets ".png".
TEST(BulletinHtmlCodecTest, missingUrlsGiveEmptyUrlsAndPathsWithoutExtension)
{
    Orvan::BulletinMsgDetail in = SampleBulletin();
    in.img_paths = {{"a", "/p/a.png"}, {"b", "/p/b.png"}, {"c", "/p/c.png"}};
    in.img_urls = {{"a", "http://f/a.png"}};
    const std::string code = BulletinHtmlCodec::Encode(in);
    size_t urls = 0;
    // Starting one past the last hit makes each search find the next member, so the loop counts
    // the images written with a url.
    for (size_t at = code.find("\"url\""); at != std::string::npos; at = code.find("\"url\"", at + 1))
        ++urls;
    EXPECT_EQ(1u, urls);
    EXPECT_NE(std::string::npos, code.find("\"name\" : \"b.png\""));
    const Orvan::BulletinMsgDetail out = BulletinHtmlCodec::Decode(code, ImagePath);
    ASSERT_EQ(3u, out.img_urls.size());
    ASSERT_EQ(3u, out.img_paths.size());
    EXPECT_EQ("", out.img_urls[1].second);
    EXPECT_EQ("/acct/Image/b", out.img_paths[1].second);
    EXPECT_EQ("/acct/Image/a.png", out.img_paths[0].second);
}

// One page for Decode with the html and title expected from it. The name becomes part of the
// test's name, so it must be unique and made of letters, digits or underscores.
struct DecodeCase {
    const char* name;
    std::string text;
    std::string html;
    std::string title;
};

class BulletinHtmlCodecDecodeTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(BulletinHtmlCodecDecodeTest, decodesWhatItCanFind)
{
    const Orvan::BulletinMsgDetail out = BulletinHtmlCodec::Decode(GetParam().text, ImagePath);
    EXPECT_EQ(GetParam().html, out.html);
    EXPECT_EQ(GetParam().title, out.title);
}

const std::string kCode = "<code style=\"display:none\">";

// Without a lower-case body tag or a code element nothing is decoded, not even the page. Once both
// are found the page survives whatever is wrong with the data: a missing block, cut JSON, braces
// that only follow "</bulletin>", or a number as title each leave the title empty. The good case
// shows that the closing code and body tags may be missing.
INSTANTIATE_TEST_SUITE_P(
    Cases, BulletinHtmlCodecDecodeTest,
    ::testing::Values(
        DecodeCase{"noBody", "<html>" + kCode + "<bulletin>{\"introduction\":{\"title\":\"t\"}}</bulletin>",
                   "", ""},
        DecodeCase{"upperCaseBody", "<BODY>" + kCode + "<bulletin>{}</bulletin>", "", ""},
        DecodeCase{"noCodeElement", "<body>page</body>", "", ""},
        DecodeCase{"noBlock", "<body>p" + kCode + "</code></body>", "<body>p</body>", ""},
        DecodeCase{"cutJson", "<body>p" + kCode + "<bulletin>{\"introduction\":{\"title\":\"t\"</bulletin>",
                   "<body>p</body>", ""},
        DecodeCase{"braceAfterEnd", "<body>p" + kCode + "<bulletin></bulletin>{}", "<body>p</body>", ""},
        DecodeCase{"wrongTypes",
                   "<body>p" + kCode + "<bulletin>{\"introduction\":{\"title\":5,\"text\":\"x\"}}</bulletin>",
                   "<body>p</body>", ""},
        DecodeCase{"good", "<body>p" + kCode + "<bulletin>{\"introduction\":{\"title\":\"t\"}}</bulletin>",
                   "<body>p</body>", "t"}),
    [](const ::testing::TestParamInfo<DecodeCase>& info) { return std::string(info.param.name); });

TEST(BulletinHtmlCodecTest, badMembersKeepDefaults)
{
    const std::string text =
        "<body>" + kCode +
        "<bulletin>{\"faces\":[{\"id\":1},7],\"files\":[{\"fid\":\"F\",\"size\":\"12\",\"expires\":-5},"
        "{\"size\":3.5,\"expires\":9}]}</bulletin>";
    const Orvan::BulletinMsgDetail out = BulletinHtmlCodec::Decode(text, ImagePath);
    const std::vector<std::pair<std::string, std::string>> faces = {{"", ""}, {"", ""}};
    EXPECT_EQ(faces, out.faces);
    ASSERT_EQ(2u, out.files.size());
    EXPECT_EQ("F", out.files[0].trans_id);
    EXPECT_EQ(0, static_cast<long long>(out.files[0].file_size));
    EXPECT_EQ(0u, static_cast<unsigned long long>(out.files[0].server_expires));
    EXPECT_EQ(0, static_cast<long long>(out.files[1].file_size));
    EXPECT_EQ(9u, static_cast<unsigned long long>(out.files[1].server_expires));
}

} // namespace

} // namespace bulletin_html_codec_test
