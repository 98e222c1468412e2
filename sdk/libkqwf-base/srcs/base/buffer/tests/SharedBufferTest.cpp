/*
 * Checks how a reference-counted byte buffer sizes its storage, edits its contents and answers
 * requests it cannot meet. Tests that look at storage pass in an allocator that counts calls and
 * can refuse them; the others create the buffer without one. Together they pin down that storage
 * grows when the contents no longer fit, that a zero byte follows the contents, and that a request
 * which fails leaves the old bytes readable. Each test that needs a buffer makes its own, so the
 * tests can run in any order.
 */
#include "base/buffer/shared_buffer_impl.h"
#include "base/buffer/stand_allocator.h"

#include "testing/StdoutCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace shared_buffer_test {
namespace {

// Counts calls and can refuse to allocate.
class CountingAllocator : public kqwf::ISharedBufferAllocator {
public:
    void* allocate(std::size_t n) override
    {
        // The counters change before the refusal is decided, so a refused request is counted too
        // and its size is kept in lastRequest.
        ++allocations;
        lastRequest = n;
        return refuse ? nullptr : std::malloc(n);
    }
    void deallocate(void* p) override
    {
        ++deallocations;
        std::free(p);
    }
    void copy(void* destination, const void* source, std::size_t n) override
    {
        ++copies;
        std::memcpy(destination, source, n);
    }

    bool refuse = false;
    int allocations = 0;
    int deallocations = 0;
    int copies = 0;
    std::size_t lastRequest = 0;
};

// Takes the length from size() and not from the terminator, so a wrong size shows up even when the
// characters before the zero byte are right.
std::string text(kqwf::ISharedBuffer& buffer)
{
    return std::string(buffer.data(), buffer.size());
}

TEST(SharedBufferTest, createdBufferHoldsOneReferenceAndRoundsCapacityUp)
{
    // The allocator lives outside the inner block because the buffer gives its storage back
    // through it when the block ends, and the count is read after that.
    CountingAllocator allocator;
    {
        kqwf::SharedPtr<kqwf::ISharedBuffer> buffer = kqwf::create_shared_buffer(10, &allocator);
        EXPECT_EQ(buffer->use_count(), 1);
        // Asking for 10 bytes gives a capacity of 11, and the allocator is asked for 12, one byte
        // more than the capacity.
        EXPECT_EQ(buffer->capacity(), 11u);
        EXPECT_EQ(allocator.lastRequest, 12u);
        EXPECT_EQ(buffer->size(), 0u);
        EXPECT_EQ(buffer->counter(), 0);
    }
    EXPECT_EQ(allocator.deallocations, 1);
}

TEST(SharedBufferTest, zeroCapacityBufferGrowsOnAppendAndStaysTerminated)
{
    kqwf::SharedPtr<kqwf::ISharedBuffer> buffer = kqwf::create_shared_buffer(0);
    EXPECT_EQ(buffer->data(), nullptr);
    EXPECT_EQ(buffer->append("abc", 3), 3u);
    EXPECT_EQ(buffer->capacity(), 4u);
    EXPECT_EQ(buffer->size(), 3u);
    EXPECT_EQ(buffer->length(), 3u);
    EXPECT_EQ(buffer->data()[3], '\0');
}

TEST(SharedBufferTest, appendKeepsContentsThroughTheAllocator)
{
    CountingAllocator allocator;
    kqwf::SharedPtr<kqwf::ISharedBuffer> buffer = kqwf::create_shared_buffer(2, &allocator);
    buffer->append("ab", 2);
    EXPECT_EQ(allocator.allocations, 1) << "two bytes fit the first storage";
    // With 2 bytes held, 2 more no longer fit, so a second storage is taken with capacity 2 + 2 +
    // 1 = 5. The single deallocation checked below is the first storage; the buffer still holds
    // the second.
    buffer->append("cd", 2);
    EXPECT_EQ(allocator.allocations, 2);
    EXPECT_EQ(buffer->capacity(), 5u);
    EXPECT_EQ(text(*buffer), "abcd");
    EXPECT_EQ(allocator.deallocations, 1);
}

TEST(SharedBufferTest, assignReplacesContents)
{
    kqwf::SharedPtr<kqwf::ISharedBuffer> buffer = kqwf::create_shared_buffer(0);
    buffer->append("old contents", 12);
    EXPECT_EQ(buffer->assign("new", 3), 3u);
    EXPECT_STREQ(buffer->data(), "new");
    // 18 bytes are more than the earlier 12 needed, so this call also covers an assign that has to
    // grow, while the one before it fits.
    EXPECT_EQ(buffer->assign("a much longer text", 18), 18u);
    EXPECT_STREQ(buffer->data(), "a much longer text");
}

TEST(SharedBufferTest, nullOrEmptyDataChangesNothing)
{
    kqwf::SharedPtr<kqwf::ISharedBuffer> buffer = kqwf::create_shared_buffer(4);
    buffer->assign("ab", 2);
    // A null pointer with a nonzero length and a valid pointer with length 0 both return 0, and
    // neither clears what is held.
    EXPECT_EQ(buffer->assign(nullptr, 3), 0u);
    EXPECT_EQ(buffer->append("x", 0), 0u);
    EXPECT_EQ(buffer->append(nullptr, 2), 0u);
    EXPECT_EQ(text(*buffer), "ab");
}

TEST(SharedBufferTest, refusedStorageReturnsZeroAndKeepsContents)
{
    CountingAllocator allocator;
    kqwf::SharedPtr<kqwf::ISharedBuffer> buffer = kqwf::create_shared_buffer(2, &allocator);
    buffer->append("ab", 2);
    // Refusal starts only after "ab" is stored, so the calls below need new storage and cannot get
    // it. The old storage must therefore stay in place until its replacement has been obtained.
    allocator.refuse = true;
    EXPECT_EQ(buffer->append("cdef", 4), 0u);
    EXPECT_EQ(buffer->assign("long text", 9), 0u);
    EXPECT_FALSE(buffer->reserve(10));
    EXPECT_EQ(text(*buffer), "ab");
}

TEST(SharedBufferTest, eraseMovesTheRestToTheFront)
{
    kqwf::SharedPtr<kqwf::ISharedBuffer> buffer = kqwf::create_shared_buffer(0);
    buffer->append("abc", 3);
    // The capture has to exist before erase runs, because erase reports the consumed bytes on the
    // console. The doubled spaces are part of the expected message.
    ovtest::StdoutCapture console;
    buffer->erase(1);
    EXPECT_NE(console.take().find("SharedBufferImpl, erase consumed  1  bytes"), std::string::npos);
    EXPECT_EQ(text(*buffer), "bc");
    // The terminator moves along with the remaining bytes: "bc" ends at index 2. Erasing exactly
    // size() bytes is allowed and empties the buffer.
    EXPECT_EQ(buffer->data()[2], '\0');
    buffer->erase(2);
    EXPECT_EQ(buffer->size(), 0u);
}

TEST(SharedBufferTest, eraseBeyondSizeKeepsTheBytes)
{
    kqwf::SharedPtr<kqwf::ISharedBuffer> buffer = kqwf::create_shared_buffer(0);
    buffer->append("xy", 2);
    ovtest::StdoutCapture console; // the root output is the console before init
    // Asking for 5 of 2 bytes is rejected as a whole; the buffer does not erase the 2 bytes it
    // has.
    buffer->erase(5);
    EXPECT_NE(console.take().find("SharedBufferImpl  erase failed 5, used size = 2"), std::string::npos);
    EXPECT_EQ(text(*buffer), "xy");
}

TEST(SharedBufferTest, resizeWithinCapacityOnly)
{
    kqwf::SharedPtr<kqwf::ISharedBuffer> buffer = kqwf::create_shared_buffer(8);
    buffer->assign("abcdef", 6);
    buffer->resize(2);
    EXPECT_STREQ(buffer->data(), "ab");
    // One past the capacity is the smallest size that must be refused; the earlier size of 2
    // stays. Resizing does not grow the storage.
    buffer->resize(buffer->capacity() + 1);
    EXPECT_EQ(buffer->size(), 2u);
}

TEST(SharedBufferTest, reserveMakesRoomBehindTheContents)
{
    kqwf::SharedPtr<kqwf::ISharedBuffer> buffer = kqwf::create_shared_buffer(0);
    buffer->append("abc", 3);
    EXPECT_TRUE(buffer->reserve(100));
    // The room is counted from the end of the contents: 3 held + 100 reserved + 1 = 104.
    EXPECT_EQ(buffer->capacity(), 104u);
    EXPECT_EQ(text(*buffer), "abc");
}

TEST(SharedBufferTest, hugeRequestsAreRefused)
{
    kqwf::SharedPtr<kqwf::ISharedBuffer> buffer = kqwf::create_shared_buffer(0);
    buffer->append("abc", 3);
    // The 3 held bytes plus this request give 0xFFFFFFFE, which still fits 32 bits. The two extra
    // bytes seen in the other sizes would bring it to 2^32, so a check of the plain sum alone
    // would not be enough.
    EXPECT_FALSE(buffer->reserve(0xFFFFFFFFu - 4));
    EXPECT_EQ(text(*buffer), "abc");
}

TEST(SharedBufferTest, counterIsRaisedOnlyByItsUsers)
{
    kqwf::SharedPtr<kqwf::ISharedBuffer> buffer = kqwf::create_shared_buffer(4);
    // Neither append nor erase touches the counter; it moves only through increase_counter and is
    // separate from use_count.
    buffer->append("abc", 3);
    buffer->erase(1);
    EXPECT_EQ(buffer->counter(), 0);
    buffer->increase_counter();
    buffer->increase_counter();
    EXPECT_EQ(buffer->counter(), 2);
}

TEST(SharedBufferTest, standAllocatorIsOneProcessWideObject)
{
    EXPECT_EQ(kqwf::StandAllocator::instance(), kqwf::StandAllocator::instance());
}

} // namespace
} // namespace shared_buffer_test
