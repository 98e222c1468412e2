/*
 * Checks the string-keyed hash table: bucket choice, replacing and dropping values, iteration
 * order and lifetime. Values are the address of local ints, so the release callback only counts,
 * which shows exactly when the table lets a value go. The iteration test builds on the bucket
 * numbers fixed by the first test.
 */
#include "core/xmpp/XmppHash.h"
#include "core/xmpp/XmppCtx.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace xmpp_hash_test {

namespace {

int g_released = 0;
void countRelease(const XmppCtx*, void*)
{
    ++g_released;
}

class XmppHashTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ctx = XmppCtx_New(nullptr, nullptr);
        g_released = 0;
    }
    void TearDown() override { XmppCtx_Destroy(ctx); }
    std::vector<std::string> keys(XmppHash* t)
    {
        std::vector<std::string> out;
        XmppHashIter* it = XmppHashIter_New(t);
        for (const char* k; (k = XmppHashIter_Next(it));)
            out.push_back(k);
        XmppHashIter_Release(it);
        return out;
    }
    XmppCtx* ctx = nullptr;
};

// The shift starts again at the fifth byte: in "xmlns" the 's' lands on the 'x', and 0x78 ^ 0x73 =
// 0x0b gives 11 % 8 = 3.
TEST_F(XmppHashTest, bucketIsXorOfShiftedBytesModuloCount)
{
    // "id": 'i' ^ ('d' << 8) = 0x6469 -> 25705 % 8 = 1
    EXPECT_EQ(XmppHash_Bucket("id", 8), 1);
    EXPECT_EQ(XmppHash_Bucket("xmlns", 8), 3);
    EXPECT_EQ(XmppHash_Bucket("type", 8), 4);
    EXPECT_EQ(XmppHash_Bucket("to", 8), 4);
    EXPECT_EQ(XmppHash_Bucket("from", 8), 6);
}

// The second add releases a, the first drop releases b. Dropping a missing key returns -1 and
// releases nothing.
TEST_F(XmppHashTest, addReplacesSameKeyAndReleasesOldValue)
{
    int a = 1, b = 2;
    XmppHash* t = XmppHash_New(ctx, 8, countRelease);
    ASSERT_EQ(XmppHash_Add(t, "k", &a), 0);
    ASSERT_EQ(XmppHash_Add(t, "k", &b), 0);
    EXPECT_EQ(XmppHash_Count(t), 1);
    EXPECT_EQ(XmppHash_Get(t, "k"), &b);
    EXPECT_EQ(g_released, 1);
    EXPECT_EQ(XmppHash_Drop(t, "k"), 0);
    EXPECT_EQ(XmppHash_Drop(t, "k"), -1);
    EXPECT_EQ(XmppHash_Get(t, "k"), nullptr);
    EXPECT_EQ(g_released, 2);
    XmppHash_Release(t);
}

// "type" and "to" share bucket 4, and "to" comes first because it was added later.
TEST_F(XmppHashTest, iterationGoesByBucketThenNewestFirst)
{
    XmppHash* t = XmppHash_New(ctx, 8, nullptr);
    int v = 0;
    XmppHash_Add(t, "type", &v);
    XmppHash_Add(t, "from", &v);
    XmppHash_Add(t, "id", &v);
    XmppHash_Add(t, "to", &v);
    EXPECT_EQ(keys(t), (std::vector<std::string>{"id", "to", "type", "from"}));
    XmppHash_Release(t);
}

// The iterator holds its own reference, so the value is released only with the iterator. Asking
// again after the end keeps returning null.
TEST_F(XmppHashTest, iteratorKeepsTableAliveAfterOwnerRelease)
{
    int v = 0;
    XmppHash* t = XmppHash_New(ctx, 10, countRelease);
    XmppHash_Add(t, "a", &v);
    XmppHashIter* it = XmppHashIter_New(t);
    XmppHash_Release(t);
    EXPECT_EQ(g_released, 0);
    EXPECT_STREQ(XmppHashIter_Next(it), "a");
    EXPECT_EQ(XmppHashIter_Next(it), nullptr);
    EXPECT_EQ(XmppHashIter_Next(it), nullptr);
    XmppHashIter_Release(it);
    EXPECT_EQ(g_released, 1);
}

} // namespace

} // namespace xmpp_hash_test
