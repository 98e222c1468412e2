/*
 * Tests the RichCore functions from the caller's side, with the shipped emoticon table loaded once
 * for the suite and a new cache folder, picture server and recorder for each test. ParseHtml2 and
 * the editor functions leave their results in shared parsers, where the Get functions read them,
 * so the order of calls matters in these tests. ParseHtml hands its result to the callback
 * instead: kind 2 carries a picture source, kind 1 the rebuilt HTML.
 */
#include "richcore/rich/RichCore.h"

#include "common/util/CSMd5.h"
#include "common/util/OHelperString.h"
#include "testing/HostileInput.h"
#include "testing/ResidentPeak.h"
#include "testing/TempDir.h"
#include "testing/net/FakeHttpServer.h"
#include "testing/net/PictureProxy.h"
#include "testing/richcore/ParseRecorder.h"
#include "testing/richcore/ShippedTable.h"

#include <gtest/gtest.h>

#include <string>

namespace rich_core_test {

namespace {

using RichCore::TextPairs;
using Texts = std::vector<std::string>;

// The opening tag of a rebuilt paragraph. Results are compared as whole strings, so it has to
// match to the last character.
const std::string kP = "<p style=\"margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px;"
                       "-qt-block-indent:0; text-indent:0px;\">";
const std::string kSmile = ":/Res/FaceMgr/em/001.png";
const std::string kSmileTag = "<img src=\"" + kSmile + "\"/>";

class RichCoreTest : public ::testing::Test {
protected:
    // The first Init of a process decides the table, so it belongs to the suite and not to the
    // single test.
    static void SetUpTestSuite() { ASSERT_TRUE(RichCore::Init("test", ovtest::shippedEmoticonTable())); }

    RichCoreTest()
    {
        // All members are built before this body runs, so the folder and the server can be used
        // here. The cache path is set anew for each test because each has its own folder.
        RichCore::SetCachePath(cache.path() + "/images");
        server.setDefaultReply(ovtest::HttpReply::make(200, "png bytes"));
    }

    ovtest::TempDir cache;
    // Has to stand before proxy, whose initializer reads the port.
    ovtest::FakeHttpServer server;
    // Pictures come from port 80: the server stands for their host.
    ovtest::PictureProxy proxy{server.port()};
    ovtest::ParseRecorder recorder;
};

TEST_F(RichCoreTest, tableLookups)
{
    // The second Init succeeds, but its table of one record is not taken over: the counts below
    // are still those of the shipped table.
    ovtest::TempDir other;
    ovtest::writeFile(other.file("emo.dat"), "<face><clasic size=\"1\"><em id=\"1\">x</em></clasic></face>");
    EXPECT_TRUE(RichCore::Init("again", other.file("emo.dat")));
    EXPECT_EQ(RichCore::getClassicCount(), 92);
    EXPECT_EQ(RichCore::getOtherCount(), 32);
    EXPECT_EQ(RichCore::getClassicPtr()->text, "微笑");
    EXPECT_EQ(RichCore::getOtherPtr()->id, "093");
    // Indexes run through the classic records and on into the others. With 92 classic records, 0
    // to 91 are classic, 92 is the first other one, and 124 = 92 + 32 is one past the end.
    EXPECT_EQ(RichCore::EChStructFromIndex(92)->text, "地主妄想");
    EXPECT_EQ(RichCore::EChStructFromIndex(124), nullptr);
    EXPECT_TRUE(RichCore::IsClassicECh("092"));
    EXPECT_FALSE(RichCore::IsClassicECh("093"));
    // Larger than a 64-bit integer can hold; it must not wrap round into the classic range.
    EXPECT_FALSE(RichCore::IsClassicECh("99999999999999999999"));
    // The lookup by name gives a complete image tag, or an empty string for an unknown name; the
    // lookup by id gives the bare resource path.
    EXPECT_EQ(RichCore::EChPathFromName("微笑"), kSmileTag);
    EXPECT_EQ(RichCore::EChPathFromName("x"), "");
    EXPECT_EQ(RichCore::EChPathFromId("124"), ":/Res/FaceMgr/em/124.png");
}

TEST_F(RichCoreTest, parseHtmlCallsBackWithPicturesThenTheRebuiltHtml)
{
    std::string body;
    ASSERT_TRUE(RichCore::ParseHtml2(body, "<b>shared</b>", nullptr, 0));
    EXPECT_EQ(body, "<b>shared</b>");

    ASSERT_TRUE(RichCore::ParseHtml("<div>a<img src=\"" + kSmile + "\"></div>",
                                    ovtest::ParseRecorder::callback, recorder.context(), false));
    ASSERT_EQ(recorder.calls().size(), 2u);
    EXPECT_EQ(recorder.calls()[0].kind, 2);
    EXPECT_EQ(recorder.calls()[0].text, kSmile);
    EXPECT_EQ(recorder.calls()[1].kind, 1);
    EXPECT_EQ(recorder.calls()[1].text, kP + "a" + kSmileTag + "</p>");
    EXPECT_EQ(recorder.calls()[1].context, recorder.context());

    // GetText reads the shared parser, that is the last ParseHtml2.
    std::string text = "old";
    // The result is false although the text is replaced, so a caller can't take false to mean that
    // the output was left alone.
    EXPECT_FALSE(RichCore::GetText(text));
    EXPECT_EQ(text, "shared");
    EXPECT_FALSE(RichCore::GetBody(body));
    EXPECT_EQ(body, "<b>shared</b>");

    recorder.clear();
    // A null callback is accepted: the parse succeeds and its result is reported to nobody.
    ASSERT_TRUE(RichCore::ParseHtml("<p>x</p>", nullptr, 0, false));
    EXPECT_TRUE(recorder.calls().empty());
}

// Nested blocks, 11 bytes a level, about `bytes` long.
std::string nestedDivs(size_t bytes, const std::string& inner)
{
    // The opening tag has 5 bytes and the closing one 6, so the division gives the number of
    // levels.
    return ovtest::nested("<div>", "</div>", bytes / 11, inner);
}

// Paste is refused past its cap, so 11 MB of nested blocks costs nothing;
// under it, nested blocks share one paragraph instead of one each.
TEST_F(RichCoreTest, pastedHtmlIsCappedAndNestedBlocksCollapse)
{
    // 11 times 2^20 bytes make 1,048,576 levels.
    const std::string huge = nestedDivs(11u << 20, "a");
    // Created after the input, so that the memory of the input string is already in use when the
    // measurement begins.
    ovtest::ResidentPeak peak;
    std::string body = "kept";
    EXPECT_FALSE(RichCore::ParseHtml(huge, ovtest::ParseRecorder::callback, recorder.context(), false));
    EXPECT_FALSE(RichCore::ParseHtml2(body, huge, ovtest::ParseRecorder::callback, recorder.context()));
    if (ovtest::kResidentPeakMeaningful) {
        EXPECT_LT(peak.rise(), size_t(16) << 20);
    }
    EXPECT_TRUE(recorder.calls().empty());
    EXPECT_EQ(body, "kept");

    // One byte is kept back for the inner text. The division rounds down, so levels times 11 plus
    // 1 can't exceed the cap.
    const std::string atCap = nestedDivs(RichCore::kMaxPastedHtml - 1, "a");
    ASSERT_LE(atCap.size(), RichCore::kMaxPastedHtml);
    ASSERT_TRUE(RichCore::ParseHtml(atCap, ovtest::ParseRecorder::callback, recorder.context(), false));
    EXPECT_EQ(recorder.texts(1), Texts{kP + "a</p>"});
}

// Stored bodies and pastes hold text that looks like tags: it stays text.
TEST_F(RichCoreTest, textThatLooksLikeTagsStaysText)
{
    struct Case {
        std::string input;
        std::string shown;
    };
    // In the second case the first bracket is text and the b tag is dropped, which joins the
    // remaining pieces into something that reads like an image tag; it must come out escaped. In
    // the third, the numeric references 60 and 62 stand for the two brackets and come out as named
    // ones.
    for (const Case& c : {Case{"&lt;img src=/dev/zero&gt;", "&lt;img src=/dev/zero&gt;"},
                          Case{"<<b>img src=/dev/zero>", "&lt;img src=/dev/zero&gt;"},
                          Case{"&#60;img src=x&#62;", "&lt;img src=x&gt;"}}) {
        SCOPED_TRACE(c.input);
        std::string text;
        ASSERT_TRUE(RichCore::EChTextFromBody(c.input, text));
        // The short text puts the input into a paragraph, while ParseHtml below adds none to input
        // that has no block.
        EXPECT_EQ(text, kP + c.shown + "</p>");
        recorder.clear();
        ASSERT_TRUE(RichCore::ParseHtml(c.input, ovtest::ParseRecorder::callback, recorder.context(), false));
        EXPECT_EQ(recorder.texts(1), Texts{c.shown});
    }
}

TEST_F(RichCoreTest, downloadConnectionsLiveAsLongAsTheirParser)
{
    const std::string html = "<img src=\"" + ovtest::PictureProxy::url("/a.png") + "\">";
    std::string body;
    // Both calls use the shared parser. Each reports a picture, but the second fetch goes over the
    // connection of the first, hence two reports and one connection.
    ASSERT_TRUE(RichCore::ParseHtml2(body, html, ovtest::ParseRecorder::callback, recorder.context()));
    ASSERT_TRUE(RichCore::ParseHtml2(body, html, ovtest::ParseRecorder::callback, recorder.context()));
    ASSERT_EQ(recorder.texts(2).size(), 2u);
    // Picture names are random and may hold a "&", which the attribute escapes.
    std::string attribute = recorder.texts(2)[1];
    OHelper::ReplaceAll(attribute, "&", "&amp;");
    EXPECT_EQ(body, "<img src=\"" + attribute + "\"/>");
    EXPECT_EQ(recorder.texts(2)[1].rfind(cache.path() + "/images/", 0), 0u);
    EXPECT_EQ(server.connections(), 1);

    // Each ParseHtml has a parser, and so a connection, of its own.
    ASSERT_TRUE(RichCore::ParseHtml(html, ovtest::ParseRecorder::callback, recorder.context(), false));
    ASSERT_TRUE(RichCore::ParseHtml(html, ovtest::ParseRecorder::callback, recorder.context(), false));
    // One connection of the shared parser and one for each of the two ParseHtml calls.
    EXPECT_EQ(server.connections(), 3);
    EXPECT_EQ(recorder.texts(1).size(), 2u);
}

TEST_F(RichCoreTest, editorDocumentRoundTrip)
{
    ovtest::TempDir dir;
    const std::string picture = dir.file("a.png");
    ovtest::writeFile(picture, "png");
    // The id is derived from the path and not from the file's content, so it can be computed
    // before the document is converted.
    const std::string id = OHelper::Md5Lower(picture);
    const std::string head = "<div id=\"title_div\"><h1 id=\"title\">T</h1><span id=\"sender\">S</span>"
                             "<span id=\"date\">D</span></div>";
    // Has to come before the conversion, which places the head texts in the body.
    ASSERT_TRUE(RichCore::SetCustomHead("T", "S", "D"));
    ASSERT_TRUE(RichCore::ParseHtml_VKQ(
        "<html><body style='x'><p>Hi <img src=':/Res/FaceMgr/em/001.png' /><img src=\"" + picture +
        "\" /></p></body></html>"));
    std::string body, text;
    TextPairs emoticons, images;
    RichCore::GetBody(body);
    RichCore::GetText(text);
    ASSERT_TRUE(RichCore::GetEChVector(emoticons));
    ASSERT_TRUE(RichCore::GetImageVector(images));
    EXPECT_EQ(body,
              "<body style='x'>" + head + "<p>Hi <img id=\"微笑\"/><img id=\"" + id + "\"/></p></body>");
    EXPECT_EQ(text, "Hi [微笑]");
    EXPECT_EQ(emoticons, (TextPairs{{"微笑", "[微笑]"}}));
    EXPECT_EQ(images, (TextPairs{{id, picture}}));

    std::string html;
    // The pairs lead from id to path; they are the only way back from a picture's id tag to its
    // file, whereas emoticon ids are resolved by the table.
    ASSERT_TRUE(RichCore::HtmlFromBody(html, body, images));
    EXPECT_EQ(html, "<body style='x'><p>Hi " + kSmileTag + "<img src=\"" + picture + "\"/></p></body>");
    std::string shortText;
    ASSERT_TRUE(RichCore::EChTextFromBody(body, shortText));
    // The head texts T, S and D run straight into the text, and the picture is missing because its
    // id names no emoticon.
    EXPECT_EQ(shortText, kP + "TSDHi " + kSmileTag + "</p>");
}

} // namespace

} // namespace rich_core_test
