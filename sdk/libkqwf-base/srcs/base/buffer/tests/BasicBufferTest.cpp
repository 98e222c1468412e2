/*
 * Checks the buffer through its char instantiation, secure_buffer. The tests pin down exact
 * capacities as well as contents, so a change to the growth rule shows up here even if the text
 * stays right. Most start from filled(), which goes through append(), and compare c_str(), which
 * also proves the terminator is in place. Insert positions are covered by a table of cases, and
 * inserts from the buffer's own storage have a separate test.
 */
#include "base/buffer/basic_buffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>

namespace basic_buffer_test {
namespace {

// An empty content appends nothing, so the result has no storage at all.
kqwf::secure_buffer filled(const std::string& content)
{
    kqwf::secure_buffer buffer;
    buffer.append(content.data(), uint32_t(content.size()));
    return buffer;
}

// Returns the message of an E thrown by the call. An exception of an unrelated type is not caught
// here and fails the test.
template <class E> std::string thrown_text(const std::function<void()>& call)
{
    try {
        call();
    } catch (const E& error) {
        return error.what();
    }
    return "nothing thrown";
}

TEST(BasicBufferTest, zeroCapacityHasNoStorageUntilFirstAppend)
{
    kqwf::secure_buffer buffer(0);
    EXPECT_EQ(buffer.data(), nullptr);
    EXPECT_EQ(buffer.capacity(), 0u);
    EXPECT_STREQ(buffer.c_str(), "");
    buffer.append("abcde", 5);
    // 0 held + 5 new + 1 spare = 6.
    EXPECT_EQ(buffer.capacity(), 6u);
    EXPECT_EQ(buffer.size(), 5u);
    EXPECT_EQ(buffer.data()[5], '\0');
}

TEST(BasicBufferTest, constructorCapacityIsMetExactly)
{
    kqwf::secure_buffer buffer(10);
    EXPECT_EQ(buffer.capacity(), 10u);
    EXPECT_EQ(buffer.size(), 0u);
    EXPECT_STREQ(buffer.c_str(), "");
    buffer.append("123456789", 9);
    EXPECT_EQ(buffer.capacity(), 10u) << "nine bytes fit without growing";
    buffer.append("0", 1);
    // One free byte is not more than the one needed, so the buffer grows to 9 + 1 + 1.
    EXPECT_EQ(buffer.capacity(), 11u);
    EXPECT_STREQ(buffer.c_str(), "1234567890");
}

TEST(BasicBufferTest, appendWithoutDataOnlyMakesRoom)
{
    kqwf::secure_buffer buffer = filled("ab");
    buffer.append(nullptr, 8);
    EXPECT_EQ(buffer.size(), 2u);
    // The request comes to 2 + 8 + 1 = 11, although no byte was added.
    EXPECT_GE(buffer.capacity(), 10u);
    buffer.append(3, 'x');
    EXPECT_STREQ(buffer.c_str(), "abxxx");
}

TEST(BasicBufferTest, reserveWithoutKeepEmptiesTheBuffer)
{
    kqwf::secure_buffer buffer = filled("abc");
    ASSERT_TRUE(buffer.reserve(20, true));
    EXPECT_STREQ(buffer.c_str(), "abc");
    EXPECT_EQ(buffer.capacity(), 20u);
    ASSERT_TRUE(buffer.reserve(2, true));
    EXPECT_STREQ(buffer.c_str(), "ab") << "contents cut to the new capacity";
    // Without keep, the size drops to 0 even though the old text would fit.
    ASSERT_TRUE(buffer.reserve(8, false));
    EXPECT_EQ(buffer.size(), 0u);
    EXPECT_STREQ(buffer.c_str(), "");
}

TEST(BasicBufferTest, reserveRefusesCapacityBeyondTheLimit)
{
    kqwf::secure_buffer buffer = filled("abc");
    // One above the largest capacity, so the call is refused before any storage is touched.
    EXPECT_FALSE(buffer.reserve(0xFFFFFFFFu, true));
    EXPECT_STREQ(buffer.c_str(), "abc");
}

TEST(BasicBufferTest, appendFormatAppendsAndCutsLongTexts)
{
    kqwf::secure_buffer buffer = filled("GET ");
    // The result is the length of the added text "/x HTTP/1.1", not the new size of 15.
    EXPECT_EQ(buffer.append_format("%s HTTP/%d.%d", "/x", 1, 1), 11);
    EXPECT_STREQ(buffer.c_str(), "GET /x HTTP/1.1");
    const std::string longText(5000, 'z');
    kqwf::secure_buffer other;
    // The scratch holds 1024 bytes, one of them for the terminator.
    EXPECT_EQ(other.append_format("%s", longText.c_str()), 1023);
    EXPECT_EQ(other.size(), 1023u);
}

struct InsertCase {
    // Becomes part of the test's name, where GoogleTest accepts letters, digits and underscores
    // but no spaces.
    const char* name;
    const char* start;
    uint32_t position;
    const char* inserted;
    const char* expected;
};

class BasicBufferInsertTest : public ::testing::TestWithParam<InsertCase> {};

TEST_P(BasicBufferInsertTest, insertsAtPosition)
{
    const InsertCase& c = GetParam();
    kqwf::secure_buffer buffer = filled(c.start);
    buffer.insert(c.position, c.inserted, uint32_t(std::strlen(c.inserted)));
    EXPECT_STREQ(buffer.c_str(), c.expected);
    EXPECT_EQ(buffer.size(), std::strlen(c.expected));
}

// "end" inserts at a position equal to the size, the last one allowed. "nothing" returns early
// with n = 0, and "intoEmpty" begins without storage, so growing has to create it.
INSTANTIATE_TEST_SUITE_P(BasicBufferTest, BasicBufferInsertTest,
                         ::testing::Values(InsertCase{"front", "world", 0, "hello ", "hello world"},
                                           InsertCase{"middle", "held", 2, "l", "helld"},
                                           InsertCase{"end", "abc", 3, "def", "abcdef"},
                                           InsertCase{"nothing", "abc", 1, "", "abc"},
                                           InsertCase{"intoEmpty", "", 0, "x", "x"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BasicBufferTest, insertBeyondSizeThrowsOffEnd)
{
    kqwf::secure_buffer buffer = filled("abc");
    // Position 3 would still append; 4 is the first one refused.
    EXPECT_EQ(thrown_text<std::out_of_range>([&] { buffer.insert(4, "x", 1); }), "off end");
    kqwf::secure_buffer other = filled("xy");
    // Here the position in the source is at fault: 3 lies beyond its size of 2.
    EXPECT_EQ(thrown_text<std::out_of_range>([&] { buffer.insert(0, other, 3, 1); }), "off end");
    EXPECT_STREQ(buffer.c_str(), "abc");
}

TEST(BasicBufferTest, insertFromOtherBufferTakesAtMostWhatIsThere)
{
    kqwf::secure_buffer buffer = filled("ad");
    kqwf::secure_buffer other = filled("xbcx");
    buffer.insert(1, other, 1, 2);
    EXPECT_STREQ(buffer.c_str(), "abcd");
    // The count of 100 is cut to the 4 - 2 = 2 bytes left, "cx".
    buffer.insert(4, other, 2, 100);
    EXPECT_STREQ(buffer.c_str(), "abcdcx");
}

TEST(BasicBufferTest, insertFromOwnStorageUsesTheBytesBeforeTheMove)
{
    kqwf::secure_buffer behind = filled("abcdef");
    // The raw pointer is recognised as the buffer's own and becomes offset 3, so "de" is inserted.
    behind.insert(1, behind.data() + 3, 2); // source lies behind the position
    EXPECT_STREQ(behind.c_str(), "adebcdef");

    kqwf::secure_buffer ahead = filled("abcdef");
    ahead.insert(4, ahead, 0, 3);
    EXPECT_STREQ(ahead.c_str(), "abcdabcef");

    kqwf::secure_buffer straddling = filled("abcdef");
    // The source "bcd" spans the insert position, so part of it would shift during the insert; the
    // result must still be "ab" + "bcd" + "cdef".
    straddling.insert(2, straddling, 1, 3);
    EXPECT_STREQ(straddling.c_str(), "abbcdcdef");
}

TEST(BasicBufferTest, resizeBeyondCapacityChangesNothing)
{
    kqwf::secure_buffer buffer = filled("abcdef");
    buffer.resize(3);
    EXPECT_STREQ(buffer.c_str(), "abc");
    // One past the capacity is ignored; the size stays at 3.
    buffer.resize(buffer.capacity() + 1);
    EXPECT_EQ(buffer.size(), 3u);
}

TEST(BasicBufferTest, eraseCutsBackAndThrowsBeyondTheSize)
{
    kqwf::secure_buffer buffer = filled("abcdef");
    // The argument is the new size, not a count, so 6 of 6 removes nothing.
    buffer.erase(6);
    EXPECT_STREQ(buffer.c_str(), "abcdef");
    EXPECT_EQ(thrown_text<std::out_of_range>([&] { buffer.erase(7); }), "basic_buffer::erase out of range");
    buffer.erase(2);
    EXPECT_STREQ(buffer.c_str(), "ab");
}

TEST(BasicBufferTest, resetFreesTheStorage)
{
    kqwf::secure_buffer buffer = filled("secret");
    buffer.reset();
    // Null shows that the storage was given up, not merely emptied.
    EXPECT_EQ(buffer.data(), nullptr);
    EXPECT_EQ(buffer.size(), 0u);
    EXPECT_EQ(buffer.capacity(), 0u);
}

TEST(BasicBufferTest, moveTakesOverDataAndLeavesSourceEmpty)
{
    kqwf::secure_buffer source = filled("payload");
    const char* storage = source.data();
    kqwf::secure_buffer target = filled("old");
    target = std::move(source);
    // The same address proves that the block changed hands without a copy.
    EXPECT_EQ(target.data(), storage);
    EXPECT_STREQ(target.c_str(), "payload");
    EXPECT_EQ(source.data(), nullptr);
    EXPECT_EQ(source.size(), 0u);

    kqwf::secure_buffer moved(std::move(target));
    EXPECT_STREQ(moved.c_str(), "payload");
    EXPECT_EQ(target.size(), 0u);
}

TEST(BasicBufferTest, moveOfEmptySourceKeepsItsStorage)
{
    // Has storage but no contents, the case in which a move takes nothing over.
    kqwf::secure_buffer source(16);
    kqwf::secure_buffer target = filled("old");
    target = std::move(source);
    EXPECT_EQ(target.data(), nullptr);
    EXPECT_EQ(target.size(), 0u);
    // The source keeps its block, while the target has lost its old one.
    EXPECT_EQ(source.capacity(), 16u);
}

} // namespace
} // namespace basic_buffer_test
