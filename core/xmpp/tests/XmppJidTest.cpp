/*
 * Checks splitting a jid into node, domain, resource and bare form, and putting one together
 * again. One table of cases serves both directions: the parts expected from a split are the input
 * from which the same jid must be rebuilt.
 */
#include "core/xmpp/XmppJid.h"
#include "core/xmpp/XmppCtx.h"

#include <gtest/gtest.h>

#include <string>

namespace xmpp_jid_test {

namespace {

// A null part is absent from the jid, which differs from an empty text.
struct JidCase {
    const char* name;
    const char* jid;
    const char* node;
    const char* domain;
    const char* resource;
    const char* bare;
};

class XmppJidTest : public ::testing::TestWithParam<JidCase> {
protected:
    void SetUp() override { ctx = XmppCtx_New(nullptr, nullptr); }
    void TearDown() override { XmppCtx_Destroy(ctx); }
    // Compares a new text with the expectation (none meaning none) and frees it.
    void expectText(char* got, const char* want)
    {
        if (want)
            EXPECT_STREQ(got, want);
        else
            EXPECT_EQ(got, nullptr);
        // The caller owns each returned text and frees it through the context. This also runs when
        // got is null.
        XmppCtx_Free(ctx, got);
    }
    XmppCtx* ctx = nullptr;
};

TEST_P(XmppJidTest, splitsJidIntoParts)
{
    const JidCase& c = GetParam();
    expectText(XmppJid_Node(ctx, c.jid), c.node);
    expectText(XmppJid_Domain(ctx, c.jid), c.domain);
    expectText(XmppJid_Resource(ctx, c.jid), c.resource);
    expectText(XmppJid_Bare(ctx, c.jid), c.bare);
}

// Without an '@' there is no node and the text before the slash is the domain. The first slash
// ends the domain, so "a@b/c/d" has the resource "c/d".
INSTANTIATE_TEST_SUITE_P(Jids, XmppJidTest,
                         ::testing::Values(JidCase{"full", "10001@im.example.com/pc_1", "10001",
                                                   "im.example.com", "pc_1", "10001@im.example.com"},
                                           JidCase{"bare", "10001@im.example.com", "10001", "im.example.com",
                                                   nullptr, "10001@im.example.com"},
                                           JidCase{"domainOnly", "im.example.com", nullptr, "im.example.com",
                                                   nullptr, "im.example.com"},
                                           JidCase{"domainWithResource", "im.example.com/r", nullptr,
                                                   "im.example.com", "r", "im.example.com"},
                                           JidCase{"slashInResource", "a@b/c/d", "a", "b", "c/d", "a@b"}),
                         [](const ::testing::TestParamInfo<JidCase>& info) { return info.param.name; });

// The bare form is not needed here: node, domain and resource alone give back the jid, without a
// stray '@' or '/' for a null part.
TEST_P(XmppJidTest, newLeavesOutAbsentParts)
{
    const JidCase& c = GetParam();
    expectText(XmppJid_New(ctx, c.node, c.domain, c.resource), c.jid);
}

// The domain is the one part a jid cannot do without; node and resource alone give null.
TEST(XmppJidNewTest, noDomainGivesNone)
{
    XmppCtx* ctx = XmppCtx_New(nullptr, nullptr);
    EXPECT_EQ(XmppJid_New(ctx, "n", nullptr, "r"), nullptr);
    XmppCtx_Destroy(ctx);
}

} // namespace

} // namespace xmpp_jid_test
