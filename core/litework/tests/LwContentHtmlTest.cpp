/*
 * Checks how image addresses in HTML bodies become cache paths. One table maps a URL to its cache
 * file name, a second runs HTML snippets through the PC or the mobile rewriter, and the last test
 * picks the first image of a body. Sink links rewriter and table: it records the addresses passed
 * to it and builds its answers with CacheNameOfUrl, so a broken name rule also shows up in the
 * rewrite cases.
 */
#include "core/litework/LwContentHtml.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lw_content_html_test {

namespace {

struct NameCase {
    const char* label;
    const char* url;
    const char* name;
};

class LwContentHtmlNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(LwContentHtmlNameTest, urlGivesItsCacheFileName)
{
    EXPECT_EQ(LwContentHtml::CacheNameOfUrl(GetParam().url), GetParam().name);
}

// With a dotted host the name is what follows the host, slashes turned into underscores:
// lw/2026/a.png gives lw_2026_a.png. The thumbnail_size query is dropped, so a thumbnail and its
// full picture share a name, while v=2 stays. Without a dot in the address the host remains, as in
// _localhost_a.
INSTANTIATE_TEST_SUITE_P(
    Urls, LwContentHtmlNameTest,
    ::testing::Values(NameCase{"full", "https://img.example.com/lw/2026/a.png", "lw_2026_a.png"},
                      NameCase{"thumbnail", "https://img.example.com/lw/2026/a.png?thumbnail_size=200", "lw_2026_a.png"},
                      NameCase{"otherQuery", "https://img.example.com/a.png?v=2", "a.png?v=2"},
                      NameCase{"noDot", "http://localhost/a", "_localhost_a"},
                      // Climbing out of the cache folder is not possible: no "/" is left.
                      NameCase{"dotDot", "http://x.example/../../etc/passwd", ".._.._etc_passwd"},
                      NameCase{"empty", "", ""}),
    [](const ::testing::TestParamInfo<NameCase>& info) { return std::string(info.param.label); });

// Records the URLs it was given and answers "/cache/<name>".
struct Sink {
    std::vector<std::string> urls;
    LwContentHtml::ImageSink fn()
    {
        // The lambda captures this, so the Sink must outlive the function it hands out.
        return [this](const std::string& url) {
            urls.push_back(url);
            return "/cache/" + LwContentHtml::CacheNameOfUrl(url);
        };
    }
};

struct RewriteCase {
    const char* label;
    bool pc;
    const char* html;
    const char* rewritten;
    std::vector<std::string> urls;
};

class LwContentHtmlRewriteTest : public ::testing::TestWithParam<RewriteCase> {};

TEST_P(LwContentHtmlRewriteTest, remoteImagesBecomeCachePaths)
{
    const RewriteCase& c = GetParam();
    // The rewriters change their argument in place, so the constant text of the case is copied
    // first.
    std::string html = c.html;
    Sink sink;
    if (c.pc)
        LwContentHtml::RewritePcImages(html, sink.fn());
    else
        LwContentHtml::RewriteMobileImages(html, sink.fn());
    EXPECT_EQ(html, c.rewritten);
    // Comparing the whole list checks the order and the number of calls; an empty expected list
    // means the sink must not be called.
    EXPECT_EQ(sink.urls, c.urls);
}

// The mobile rewriter cuts an address at the question mark before the sink sees it:
// 1.jpg?w=100&h=50 arrives as 1.jpg, and the query disappears from the HTML too. An address
// without its closing quote leaves the text unchanged and does not reach the sink.
INSTANTIATE_TEST_SUITE_P(
    Html, LwContentHtmlRewriteTest,
    ::testing::Values(
        RewriteCase{"pcTwoRemoteOneLocal", true,
                    R"(<p>a<img src="http://h.example/x/1.png" width="9">b<img src="/home/me/2.png">)"
                    R"(<img src="https://h.example/3.jpg"></p>)",
                    R"(<p>a<img src="/cache/x_1.png" width="9">b<img src="/home/me/2.png">)"
                    R"(<img src="/cache/3.jpg"></p>)",
                    {"http://h.example/x/1.png", "https://h.example/3.jpg"}},
        RewriteCase{"pcUnclosedAddressStops", true, R"(<p>ok</p><img src="http://h.example/1.png)",
                    R"(<p>ok</p><img src="http://h.example/1.png)", {}},
        RewriteCase{"pcNoImage", true, "<p>text</p>", "<p>text</p>", {}},
        RewriteCase{"androidQueryDropped", false,
                    R"(<div><img src="http://h.example/a/1.jpg?w=100&h=50" alt="p"/>end</div>)",
                    R"(<div><img src="/cache/a_1.jpg" alt="p"/>end</div>)", {"http://h.example/a/1.jpg"}},
        RewriteCase{"mobileTwoImages", false,
                    R"(<img src="http://h.example/1.png"><br><img src="http://h.example/2.png?x">)",
                    R"(<img src="/cache/1.png"><br><img src="/cache/2.png">)",
                    {"http://h.example/1.png", "http://h.example/2.png"}},
        // A tag without an http address of its own stays, the next one is rewritten.
        RewriteCase{"mobileLocalTagKept", false,
                    R"(<img src="/local/1.png"><p>t</p><img src="http://h.example/2.png">)",
                    R"(<img src="/local/1.png"><p>t</p><img src="/cache/2.png">)", {"http://h.example/2.png"}},
        RewriteCase{"mobileUnclosed", false, R"(a<img src="http://h.example/2.png)",
                    R"(a<img src="http://h.example/2.png)", {}}),
    [](const ::testing::TestParamInfo<RewriteCase>& info) { return std::string(info.param.label); });

// The platform string picks the rule: for pc the query ?s=2 stays on the address, for Android it
// is cut. A body without an image gives empty text.
TEST(LwContentHtmlTest, firstImageOfAListEntry)
{
    EXPECT_EQ(LwContentHtml::FirstImageUrl(R"(<p>x</p><img src="http://h.example/1.png?s=2"><img src="http://h.example/2.png">)", "pc"),
              "http://h.example/1.png?s=2");
    EXPECT_EQ(LwContentHtml::FirstImageUrl(R"(<img src="http://h.example/1.png?s=2">)", "Android"),
              "http://h.example/1.png");
    EXPECT_EQ(LwContentHtml::FirstImageUrl("<p>no picture</p>", "pc"), "");
}

} // namespace

} // namespace lw_content_html_test
