/*
 * Tests the way from an editor document to a stored body and back. convertDocument produces the
 * body, the plain text and the two lists; restore and convertToText start from a stored body, and
 * restore also needs the picture pairs. One parser serves several calls in a test, so results
 * needed later are copied first. The later cases feed restore with image tags that no conversion
 * wrote and expect them to end up as text.
 */
#include "richcore/rich/RichTextParser_VKQ.h"

#include "richcore/image/ImageId.h"
#include "richcore/image/ParseSink.h"
#include "richcore/text/EmoticonCache.h"
#include "richcore/text/RichTags.h"
#include "testing/TempDir.h"
#include "testing/richcore/ParseRecorder.h"
#include "testing/richcore/ShippedTable.h"

#include <gtest/gtest.h>

#include <string>

namespace rich_text_parser_vkq_test {

namespace {

using RichCore::TextPairs;
using RichTags::idTag;
using RichTags::imageTag;

// Must have the same three texts as the setHead call in the fixture.
const std::string kHead = RichTags::headBlock("T", "S", "D");
const std::string kSmileTag = "<img src=\":/Res/FaceMgr/em/001.png\"/>";

class RichTextParser_VKQTest : public ::testing::Test {
protected:
    RichTextParser_VKQTest()
    {
        sink.callback = ovtest::ParseRecorder::callback;
        sink.context = recorder.context();
        ovtest::writeFile(picture, "picture");
        parser.setHead("T", "S", "D");
    }

    ovtest::TempDir dir;
    // The ampersand makes the escaping of attributes visible: a source has to be decoded before
    // the file can be found.
    std::string picture = dir.file("a&b.png");
    std::string folder = dir.path();
    ovtest::ParseRecorder recorder;
    ParseSink sink;
    // The parser holds a reference to this table, so the table is declared before it and destroyed
    // after it.
    EmoticonCache table{ovtest::shippedEmoticonTable()};
    RichTextParser_VKQ parser{sink, folder, table};
};

TEST_F(RichTextParser_VKQTest, documentBecomesStoredBodyWithLists)
{
    parser.convertDocument(
        "<html><body style='x'><p>Hi <img src=':/Res/FaceMgr/em/001.png' /></p></body></html>");
    // The body tag keeps its attribute, the head block follows directly behind it, and the html
    // tags around it are cut off.
    EXPECT_EQ(parser.body(), "<body style='x'>" + kHead + "<p>Hi " + idTag("微笑") + "</p></body>");
    EXPECT_EQ(parser.text(), "Hi [微笑]");
    EXPECT_EQ(parser.emoticons(), (TextPairs{{"微笑", "[微笑]"}}));
    EXPECT_TRUE(parser.images().empty());
    EXPECT_TRUE(recorder.calls().empty());
}

TEST_F(RichTextParser_VKQTest, localPictureTwiceGivesTwoPairsAndRestores)
{
    const std::string src = "file://" + dir.path() + "/a&amp;b.png";
    // Computed from the decoded path, although the document has the ampersand in escaped form.
    const std::string id = imageId("file://" + picture);
    parser.convertDocument("<!DOCTYPE html><html><head><style>p {}</style></head><body>\n<img src=\"" + src +
                           "\" /><img src=\"" + src + "\" /></body></html>");
    EXPECT_EQ(parser.body(), "<body>" + kHead + "\n" + idTag(id) + idTag(id) + "</body>");
    EXPECT_EQ(parser.images(), (TextPairs{{id, picture}, {id, picture}}));
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
    // images() returns a reference into the parser that is about to be used again, so both results
    // are copied.
    const std::string stored = parser.body();
    const TextPairs images = parser.images();

    parser.restore(stored, images);
    EXPECT_EQ(parser.body(), "<body>\n" + imageTag(picture) + imageTag(picture) + "</body>");
    // Without a pair the id can't be resolved, and the id tag stays for a later attempt.
    parser.restore(stored, TextPairs());
    EXPECT_EQ(parser.body(), "<body>\n" + idTag(id) + idTag(id) + "</body>");
}

TEST_F(RichTextParser_VKQTest, unknownPicturesAndEmoticonsStayAsTheyAre)
{
    // None of the first four sources has a placeholder: a remote picture, an emoticon number that
    // is not in the table, a resource outside the emoticon folder and a file that does not exist.
    const std::string kept = "<img src=\"http://h/a.png\"/><img src=\":/Res/FaceMgr/em/999.png\"/>"
                             "<img src=\":/x/face.png\"/><img src=\"" +
                             dir.file("gone.png") +
                             "\"/>"
                             "<img src=':/Res/FaceMgr/em/002.png'>";
    parser.convertDocument("<body>" + kept + "<img src=':/Res/FaceMgr/em/002.png'/></body>");
    // The emoticon tag without "/>" keeps its form; its text and list entry count.
    EXPECT_EQ(parser.body(), "<body>" + kHead + kept + idTag("撇嘴") + "</body>");
    EXPECT_EQ(parser.text(), "[撇嘴][撇嘴]");
    EXPECT_EQ(parser.emoticons(), (TextPairs{{"撇嘴", "[撇嘴]"}}));
    EXPECT_TRUE(parser.images().empty());
}

TEST_F(RichTextParser_VKQTest, storedBodyToText)
{
    const std::string id = imageId("file://" + picture);
    // The emoticon id becomes a picture, the id of the local picture disappears, and the texts of
    // the head block are part of the result.
    parser.convertToText("<body>" + kHead + "<p>a" + idTag("微笑") + idTag(id) + "</p>b</body>");
    EXPECT_EQ(parser.text(), "TSDa" + kSmileTag + "b");
}

TEST_F(RichTextParser_VKQTest, restoreTurnsEmoticonIdsIntoPictures)
{
    // The second id names no emoticon, so it is looked up in the pairs given with the call.
    parser.restore("<body>" + kHead + "x" + idTag("微笑") + idTag("nothing") + "</body>",
                   TextPairs{{"nothing", "/p"}});
    EXPECT_EQ(parser.body(), "<body>x" + kSmileTag + imageTag("/p") + "</body>");
    // A head block without an end is left in place, since cutting it would take the rest of the
    // body along. The emoticon inside is still replaced.
    parser.restore("<body><div id=\"title_div\">never closed" + idTag("微笑") + "</body>", TextPairs());
    EXPECT_EQ(parser.body(), "<body><div id=\"title_div\">never closed" + kSmileTag + "</body>");
}

// Tags that the placeholders cannot replace (not closed by "/>"), as many as a
// received stanza can hold: each stays as it is, found in one pass.
struct UnclosedCase {
    const char* name;
    std::string tag;
    bool restore;     // restored from a stored body, else converted as a document
    std::string text; // text of each tag
    std::string kept; // what each tag becomes in the body
};

class UnclosedTagsTest : public RichTextParser_VKQTest, public ::testing::WithParamInterface<UnclosedCase> {};

TEST_P(UnclosedTagsTest, manyTagsStayAsTheyAre)
{
    const UnclosedCase& c = GetParam();
    // Fills about 10 MB: the picture tag has 36 bytes, which gives 291,271 copies. A search that
    // went back to the start for each tag would take quadratic time here.
    const size_t count = (10u << 20) / c.tag.size();
    std::string tags, text;
    for (size_t i = 0; i < count; ++i) {
        tags += c.tag;
        text += c.text;
    }
    if (c.restore) {
        parser.restore("<body>" + tags + "</body>", TextPairs());
        std::string kept;
        for (size_t i = 0; i < count; ++i)
            kept += c.kept;
        EXPECT_EQ(parser.body(), "<body>" + kept + "</body>");
    } else {
        parser.convertDocument("<body>" + tags + "</body>");
        EXPECT_EQ(parser.body(), "<body>" + kHead + tags + "</body>");
    }
    EXPECT_EQ(parser.text(), text);
}

// In a document the tag stays as it is and still adds its text to the plain rendering. In a stored
// body the same kind of tag has its opening bracket escaped, and the plain text stays empty.
INSTANTIATE_TEST_SUITE_P(
    Inputs, UnclosedTagsTest,
    ::testing::Values(UnclosedCase{"emoticonPictures", "<img src=':/Res/FaceMgr/em/001.png'>", false,
                                   "[微笑]", ""},
                      UnclosedCase{"emoticonIds", "<img id=\"微笑\">", true, "", "&lt;img id=\"微笑\">"}),
    [](const auto& info) { return std::string(info.param.name); });

// A stored body comes from another user: only the id tags become pictures;
// every other picture tag in it is text.
struct RestoreCase {
    const char* name;
    // What stands between the body tags before the call; the next field is what is expected there
    // afterwards.
    std::string body;
    std::string restored;
};

class RestoreTest : public RichTextParser_VKQTest, public ::testing::WithParamInterface<RestoreCase> {};

TEST_P(RestoreTest, onlyOwnImageTagsStayPictures)
{
    // The single pair makes 0f the one picture id that can be resolved in the cases below.
    parser.restore("<body>" + GetParam().body + "</body>", TextPairs{{"0f", "/p"}});
    EXPECT_EQ(parser.body(), "<body>" + GetParam().restored + "</body>");
}

// Escaping the opening bracket is enough to turn a tag into text, so the rest of it stays
// unchanged, in comments and scripts as well. An id tag is written anew from its id, which drops a
// source standing next to it: 0f with a source gives the tag of /p. Of the unknown ids, ab12 stays
// an id tag, but "a b", with its blank, becomes text.
INSTANTIATE_TEST_SUITE_P(
    Bodies, RestoreTest,
    ::testing::Values(
        RestoreCase{"source", "<img src=\"/dev/zero\"/>", "&lt;img src=\"/dev/zero\"/>"},
        RestoreCase{"capitalSource", "<img SRC=\"/dev/stdin\">", "&lt;img SRC=\"/dev/stdin\">"},
        RestoreCase{"capitalTag", "<IMG src=/dev/zero>", "&lt;IMG src=/dev/zero>"},
        RestoreCase{"fileUrl", "<img src=\"FILE:///etc/hostname\"/>",
                    "&lt;img src=\"FILE:///etc/hostname\"/>"},
        RestoreCase{"emoticonSource", kSmileTag, "&lt;" + kSmileTag.substr(1)},
        RestoreCase{"unclosedId", "<img id=\"0f\">", "&lt;img id=\"0f\">"},
        RestoreCase{"idWithSource", "<img id=\"微笑\" src=\"/dev/zero\"/>", kSmileTag},
        RestoreCase{"listedIdWithSource", "<img src=\"/dev/zero\" id=\"0f\"/>", imageTag("/p")},
        RestoreCase{"unknownIdWithSource", "<img id=\"ab12\" src=\"/dev/zero\"/>", idTag("ab12")},
        RestoreCase{"unknownIdOfOtherLetters", "<img id=\"a b\"/>", "&lt;img id=\"a b\"/>"},
        RestoreCase{"inComment", "<!-- <img src=/dev/zero> -->", "<!-- &lt;img src=/dev/zero> -->"},
        RestoreCase{"inScript", "<script><img src=/dev/zero></script>",
                    "<script>&lt;img src=/dev/zero></script>"},
        RestoreCase{"afterClosingDiv", "</div><img src=/dev/zero>b", "</div>&lt;img src=/dev/zero>b"},
        RestoreCase{"formatting", "<p style=\"x\"><b>a</b></p>", "<p style=\"x\"><b>a</b></p>"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RichTextParser_VKQTest, headBlockKeepsItsTextsAsText)
{
    // Unescaped, the closing div in the title would end the head block too early.
    parser.setHead("</div><img src=/dev/zero>", "<b>S</b>", "a\"&");
    parser.convertDocument("<body><p>x</p></body>");
    EXPECT_EQ(parser.body(),
              "<body><div id=\"title_div\"><h1 id=\"title\">&lt;/div&gt;&lt;img src=/dev/zero&gt;"
              "</h1><span id=\"sender\">&lt;b&gt;S&lt;/b&gt;</span><span id=\"date\">a&quot;&amp;"
              "</span></div><p>x</p></body>");
    const std::string stored = parser.body();
    // Shows that restore finds the real end of the head block: nothing of the three texts is left
    // behind.
    parser.restore(stored, TextPairs());
    EXPECT_EQ(parser.body(), "<body><p>x</p></body>");
}

TEST_F(RichTextParser_VKQTest, documentWithoutBodyIsTakenWhole)
{
    parser.convertDocument("<p>a<img src=':/Res/FaceMgr/em/001.png'/></p>");
    // The result has body tags all the same, so a stored body has one form whatever the input
    // looked like.
    EXPECT_EQ(parser.body(), "<body>" + kHead + "<p>a" + idTag("微笑") + "</p></body>");
    EXPECT_EQ(parser.text(), "a[微笑]");
}

} // namespace

} // namespace rich_text_parser_vkq_test
