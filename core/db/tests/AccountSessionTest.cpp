// The sign-in a task holds while it writes its result: End waits for the
// uses in progress and refuses every later one, on any thread.
#include "core/db/AccountSession.h"

#include "testing/TestTime.h"
#include "testing/ThreadState.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace account_session_test {

namespace {

// End() on a thread of its own, seen to wait before the checks go on.
class Ending {
public:
    explicit Ending(AccountSession& session)
        : m_thread([this, &session] {
              m_tid = ovtest::currentThreadId();
              session.End();
              m_ended = true;
          })
    {}
    ~Ending() { m_thread.join(); }
    bool waits() const
    {
        return ovtest::eventually([this] { return m_ended || (m_tid != 0 && ovtest::waitsOnLock(m_tid)); }) &&
               !m_ended;
    }
    bool ended() const
    {
        return ovtest::eventually([this] { return m_ended.load(); });
    }

private:
    std::atomic<pid_t> m_tid{0};
    std::atomic<bool> m_ended{false};
    std::thread m_thread;
};

TEST(AccountSessionTest, aUseHoldsALiveSessionOnlyAndNoneHoldsNothing)
{
    AccountSession session(10086);
    EXPECT_EQ(session.Uid(), 10086u);
    EXPECT_FALSE(AccountSession::Use(nullptr));
    {
        AccountSession::Use use(&session);
        EXPECT_TRUE(use);
        EXPECT_TRUE(AccountSession::Use(&session)) << "a second use beside it";
    }
    EXPECT_FALSE(session.Ended());
    session.End();
    EXPECT_TRUE(session.Ended());
    EXPECT_FALSE(AccountSession::Use(&session));
}

TEST(AccountSessionTest, endWaitsForTheUsesInProgress)
{
    AccountSession session(10086);
    auto first = std::make_unique<AccountSession::Use>(&session);
    auto second = std::make_unique<AccountSession::Use>(&session);
    Ending ending(session);
    ASSERT_TRUE(ending.waits());
    EXPECT_TRUE(session.Ended()) << "refused to new uses while it waits";
    first.reset();
    EXPECT_TRUE(ending.waits()) << "the second use is still in progress";
    second.reset();
    EXPECT_TRUE(ending.ended());
}

// A use begun while End waits finds the session ended, whether it is taken
// under the use End waits for (on its thread) or anywhere else: neither
// blocks, and End is not kept waiting by a stream of new uses.
TEST(AccountSessionTest, aUseBegunWhileEndWaitsFindsItEnded)
{
    AccountSession session(10086);
    auto held = std::make_unique<AccountSession::Use>(&session);
    Ending ending(session);
    ASSERT_TRUE(ending.waits());
    EXPECT_FALSE(AccountSession::Use(&session)) << "under the use in progress";
    std::atomic<int> elsewhere{-1};
    std::thread other([&] { elsewhere = AccountSession::Use(&session) ? 1 : 0; });
    EXPECT_TRUE(ovtest::eventually([&] { return elsewhere >= 0; }));
    other.join();
    EXPECT_EQ(elsewhere, 0);
    held.reset();
    EXPECT_TRUE(ending.ended());
}

} // namespace

} // namespace account_session_test
