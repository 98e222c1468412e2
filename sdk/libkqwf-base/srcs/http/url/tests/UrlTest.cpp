/*
 * Checks how create_url splits a text into parts, which defaults it fills in and how it treats
 * text it rejects. The parse helper measures a C string and feeds every test except the last,
 * which calls create_url itself to pass a shorter length. A table drives the checks of schema,
 * host, port and target.
 */
#include "http/url/url.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace url_test {
namespace {

using kqwf::SharedPtr;
using kqwf::http::Url;

namespace {

SharedPtr<Url> parse(const char* text, int connect = 0)
{
    return kqwf::http::create_url(text, std::strlen(text), connect);
}

struct UrlCase {
    const char* name;
    const char* text;
    const char* schema;
    const char* host;
    int port;
    const char* target;
};

class UrlParts : public ::testing::TestWithParam<UrlCase> {};

} // namespace

TEST_P(UrlParts, componentsPortAndTargetFollowTheRules)
{
    const UrlCase& c = GetParam();
    SharedPtr<Url> url = parse(c.text);
    ASSERT_TRUE(url->valid());
    EXPECT_STREQ(url->text(), c.text);
    EXPECT_STREQ(url->schema(), c.schema);
    EXPECT_STREQ(url->host(), c.host);
    EXPECT_EQ(url->port(), c.port);
    EXPECT_STREQ(url->target(), c.target);
    EXPECT_STREQ(url->target(), c.target); // cached
}

INSTANTIATE_TEST_SUITE_P(
    UrlTest, UrlParts,
    ::testing::Values(UrlCase{"allParts", "http://example.org:8080/a/b?x=1#top", "http", "example.org", 8080,
                              "/a/b?x=1#top"},
                      UrlCase{"httpDefaultPort", "http://example.org/", "http", "example.org", 80, "/"},
                      UrlCase{"httpsDefaultPort", "https://example.org/f", "https", "example.org", 443, "/f"},
                      UrlCase{"capitalSchemaIsNotHttp", "HTTP://example.org/", "HTTP", "example.org", 443,
                              "/"},
                      UrlCase{"barePathHasNoPort", "/only/path", "http", "", 0, "/only/path"},
                      UrlCase{"queryWithoutPath", "http://h?q=2", "http", "h", 80, "/?q=2"},
                      UrlCase{"emptyQueryAddsNothing", "http://h/p?", "http", "h", 80, "/p"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UrlTest, presenceFlagsAndDefaults)
{
    SharedPtr<Url> url = parse("http://h/p");
    EXPECT_TRUE(url->has_schema());
    EXPECT_TRUE(url->has_host());
    // Tells only whether a port was written; port() would still give 80 here.
    EXPECT_FALSE(url->has_port());
    EXPECT_TRUE(url->has_path());
    EXPECT_FALSE(url->has_query());
    EXPECT_FALSE(url->has_fragment());
    EXPECT_STREQ(url->query(), "");
    EXPECT_STREQ(url->fragment(), "");
}

TEST(UrlTest, rejectedTextIsInvalidWithDefaults)
{
    SharedPtr<Url> url = parse("http://exa mple.org/");
    // The space in the host makes the text invalid. The getters then return defaults, not null,
    // and text() keeps the input.
    EXPECT_FALSE(url->valid());
    EXPECT_STREQ(url->host(), "");
    EXPECT_STREQ(url->path(), "/");
    EXPECT_STREQ(url->text(), "http://exa mple.org/");
}

TEST(UrlTest, connectFormTakesHostAndPort)
{
    SharedPtr<Url> url = parse("example.org:443", 1);
    ASSERT_TRUE(url->valid());
    EXPECT_STREQ(url->host(), "example.org");
    EXPECT_EQ(url->port(), 443);
    // The connect form needs a host and port, so a path that is valid in the normal form is
    // refused.
    EXPECT_FALSE(parse("/path", 1)->valid());
}

TEST(UrlTest, factoryHandsOutOneReference)
{
    SharedPtr<Url> url = parse("http://h/");
    // A count of 2 would mean that create_url kept a reference nobody releases, and the object
    // would leak.
    EXPECT_EQ(url->use_count(), 1);
}

TEST(UrlTest, textIsTakenByLength)
{
    const char text[] = "http://h/abcdef";
    SharedPtr<Url> url = kqwf::http::create_url(text, 12, 0);
    EXPECT_STREQ(url->path(), "/abc");
}

} // namespace
} // namespace url_test
