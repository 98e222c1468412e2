/*
 * Tests the two ways RichTextParser treats HTML: rebuild composes new HTML and leaves it in
 * text(), while rewriteBody keeps the input and exchanges its image tags, with the result in
 * body(). Both report pictures to the sink, which here leads to a recorder. Remote pictures come
 * from a local server that knows one picture and answers 404 to other requests.
 */
#include "richcore/rich/RichTextParser.h"

#include "richcore/image/ParseSink.h"
#include "richcore/text/RichTags.h"
#include "testing/TempDir.h"
#include "testing/net/FakeHttpServer.h"
#include "testing/net/PictureProxy.h"
#include "testing/richcore/ParseRecorder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace rich_text_parser_test {

namespace {

using RichTags::imageTag;
using Texts = std::vector<std::string>;

const std::string kP = RichTags::kParagraph;
const std::string kSmile = ":/Res/FaceMgr/em/001.png";

class RichTextParserTest : public ::testing::Test {
protected:
    RichTextParserTest()
    {
        // The parser member is already built at this point, so these settings work only because it
        // looks at the sink when it parses. The last test depends on the same thing when it clears
        // the callback.
        sink.callback = ovtest::ParseRecorder::callback;
        sink.context = recorder.context();
        ovtest::writeFile(picture, "picture");
        // A client that talks to a proxy sends the whole URL as request target, so the comparison
        // is with the URL and not just the path.
        server.setHandler([](const ovtest::RecordedRequest& r) {
            return r.target == ovtest::PictureProxy::url("/a.png") ? ovtest::HttpReply::make(200, "png")
                                                                   : ovtest::HttpReply::make(404, "no");
        });
    }

    size_t downloads() const
    {
        // With the error code, a folder that does not exist counts as 0 files instead of throwing.
        size_t n = 0;
        std::error_code ec;
        for (auto it = std::filesystem::directory_iterator(folder, ec);
             it != std::filesystem::directory_iterator(); ++it)
            ++n;
        return n;
    }

    ovtest::TempDir dir;
    std::string folder = dir.path() + "/download";
    std::string picture = dir.file("a b.png");
    ovtest::ParseRecorder recorder;
    ParseSink sink;
    ovtest::FakeHttpServer server;
    // Pictures come from port 80: the server stands for their host.
    ovtest::PictureProxy proxy{server.port()};
    RichTextParser parser{sink, folder};
};

TEST_F(RichTextParserTest, rebuildKeepsTextParagraphsAndOneTagPerPicture)
{
    // One file is named in two ways, and both lead to the same tag. The blank between the two
    // pictures is not kept, and the missing file leaves neither a tag nor a call.
    parser.rebuild("<html><body><p>Hi <img src=\"file://" + picture + "\"/> <img src='" + picture +
                       "'></p><p>x<img src=\"" + dir.file("missing.png") + "\"></p></body></html>",
                   false);
    EXPECT_EQ(parser.text(), kP + "Hi " + imageTag(picture) + imageTag(picture) + "</p>" + kP + "x</p>");
    // Two sources, one of them with "file://": one call each.
    EXPECT_EQ(recorder.texts(2), (Texts{picture, picture}));
}

TEST_F(RichTextParserTest, emoticonsOnlyLeavesOtherPicturesOut)
{
    // The first picture exists, so it is the flag that leaves it out. The repeated resource gives
    // two tags but one call.
    parser.rebuild("<img src=\"" + picture + "\"><img src=\"" + kSmile + "\"><img src=\"" + kSmile + "\">",
                   true);
    EXPECT_EQ(parser.text(), imageTag(kSmile) + imageTag(kSmile));
    EXPECT_EQ(recorder.texts(2), Texts{kSmile});
}

TEST_F(RichTextParserTest, rebuildDownloadsARemotePictureOnce)
{
    const std::string remote = ovtest::PictureProxy::url("/a.png");
    parser.rebuild("<img src=\"" + remote + "\"><img src=\"" + remote + "\"><img src=\"" +
                       ovtest::PictureProxy::url("/gone.png") + "\">t",
                   false);
    ASSERT_EQ(recorder.texts(2).size(), 1u);
    const std::string local = recorder.texts(2)[0];
    EXPECT_EQ(parser.text(), imageTag(local) + imageTag(local) + "t");
    // One request for a.png, whose second tag uses the file already fetched, and one for gone.png,
    // whose 404 leaves no file and no tag.
    EXPECT_EQ(server.requests().size(), 2u);
    EXPECT_EQ(downloads(), 1u);
}

TEST_F(RichTextParserTest, bodyModeReplacesTagsInPlace)
{
    const std::string failed = "<img src=\"" + ovtest::PictureProxy::url("/gone.png") + "\">";
    // A picture that was found gets a new tag without its other attributes, a missing local file
    // loses its tag, and a failed download keeps its tag unchanged, where rebuild would drop it.
    parser.rewriteBody("<p>a<img alt=x src=\"" + ovtest::PictureProxy::url("/a.png") +
                       "\">b<img src=\"/no/such.png\" >c" + failed + "<img src=\"" + kSmile +
                       "\" id=\"x\">d</p>");
    ASSERT_EQ(recorder.texts(2).size(), 2u);
    const std::string local = recorder.texts(2)[0];
    EXPECT_EQ(recorder.texts(2)[1], kSmile);
    EXPECT_EQ(parser.body(), "<p>a" + imageTag(local) + "bc" + failed + imageTag(kSmile) + "d</p>");

    // The same parser is used again, so remains of the previous body would show up. Text outside
    // the tags is copied, not escaped.
    parser.rewriteBody("plain & simple");
    EXPECT_EQ(parser.body(), "plain & simple");
    parser.rewriteBody("> only <img src=\"" + kSmile + "\"> x");
    EXPECT_EQ(parser.body(), "> only " + imageTag(kSmile) + " x");
}

TEST_F(RichTextParserTest, aResourceSourceAddsNoAttribute)
{
    // Single quotes let the source contain double quotes. The result is written in double quotes,
    // so these must be escaped or they would end the attribute and start new ones. The ampersand
    // is escaped again, not decoded first.
    parser.rebuild("<img src=':/a\" width=\"99999\" x=\"&amp;'/>", false);
    EXPECT_EQ(parser.text(), "<img src=\":/a&quot; width=&quot;99999&quot; x=&quot;&amp;amp;\"/>");
}

TEST_F(RichTextParserTest, withoutCallbackResultsAreTheSame)
{
    sink.callback = nullptr;
    parser.rewriteBody("<img src='" + picture + "'>");
    EXPECT_EQ(parser.body(), imageTag(picture));
    EXPECT_TRUE(recorder.calls().empty());
}

} // namespace

} // namespace rich_text_parser_test
