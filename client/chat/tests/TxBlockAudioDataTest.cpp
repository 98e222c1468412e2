// Voice blocks written into the chat view with a signed-in account, played
// through the click handler against a voice library that reports from a
// thread of its own: one clip at a time, buttons following the reports, and
// the playing clip stopped when its block goes.
#include "client/chat/TxBlockAudioData.h"

#include "client/app/User.h"
#include "client/chat/AudioListener.h"
#include "client/chat/ChatBrowser.h"
#include "client/chat/ChatMsgItem.h"
#include "client/chat/ChatObjectClickHandler.h"
#include "client/chat/TxButton.h"
#include "client/framework/CAmr.h"
#include "client/framework/Skin.h"
#include "core/db/msgdb/MsgRecords.h"
#include "testing/FreshProcess.h"
#include "testing/chat/ChatAccount.h"
#include "testing/chat/EmoticonSubset.h"
#include "testing/gui/Screenshots.h"
#include "testing/gui/SignedInClient.h"
#include "testing/gui/Waits.h"

#include <QTest>
#include <QTextBlock>

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

namespace tx_block_audio_data_test {

namespace {

ovtest::SignedInClient* const session = ovtest::SignedInClient::install();

const uint32_t kMe = 60462;

using Calls = std::vector<std::string>;

// A voice library that records the calls and reports playback from a thread
// of its own.
class FakeVoiceLibrary : public CAmr {
public:
    // init() and ready() report success so that clicks get as far as play() and stop(), where the
    // calls are recorded.
    bool init() override { return true; }
    void setAudioFolder(const char*) override {}
    // Keeps the pointer without owning it.
    void setListener(SAUDIO::CSAudioListener* listener) override { m_listener = listener; }
    void play(const char* roomId, const char* msgId) override
    {
        record(std::string("play ") + roomId + " " + msgId);
    }
    void stop(const char* key) override { record(std::string("stop ") + key); }
    bool ready() const override { return true; }
    std::string audioFolder() const override { return std::string(); }

    // Calls the listener from a second thread and joins it, so the callback has returned when
    // report() does, and successive reports keep their order. The buttons may change later, which
    // is why tests wait for them. A click must have set the listener first, as m_listener is used
    // without a null check.
    void report(const std::string& key, int state)
    {
        std::thread library([this, key, state] {
            SAUDIO::CSAudioEvent event;
            event.key = key;
            event.state = state;
            // In these tests state 1 starts playback and state 3 ends it, so only the end reports
            // 100 percent.
            event.percent = state == 3 ? 100 : 0;
            m_listener->onAudioEvent(event);
        });
        library.join();
    }
    Calls takeCalls()
    {
        // Swapping empties the record, so each check sees just the calls made since the one
        // before.
        std::lock_guard<std::mutex> lock(m_mutex);
        Calls calls;
        calls.swap(m_calls);
        return calls;
    }
    bool hasListener() const { return m_listener != nullptr; }

private:
    void record(const std::string& call)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_calls.push_back(call);
    }

    std::mutex m_mutex;
    Calls m_calls;
    SAUDIO::CSAudioListener* m_listener = nullptr;
};

class TxBlockAudioDataTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The fake is installed before the sign-in and the first click, so the code under test
        // finds it from the start. It is a static object and outlives the tests; TearDownTestSuite
        // takes it out again.
        setCAmr(&library);
        ovtest::initEmoticonSubset();
        Skin::instance(true)->init();
        ASSERT_TRUE(account.signIn(*session, "13600006462", kMe, "周明"));
        seed = account.seedStandard();
    }
    static void TearDownTestSuite()
    {
        // The User is deleted when the function ends, after the sign-out and after the voice
        // library has been unset.
        std::unique_ptr<User> gone(User::instance(false));
        session->signOut();
        setCAmr(nullptr);
    }
    void SetUp() override { view.resize(420, 300); }

    // Stores a message of type 7, writes it into the view and returns the block data made for it,
    // or null when there is none. The document owns that data, so the pointer is good only until
    // the block is removed.
    TxBlockAudioData* writeClip(uint32_t from)
    {
        const Orvan::RoomMsg msg =
            account.addMessage(seed.single, from, 7, "/home/user/Audio/clip.amr", 1);
        const Orvan::RoomMsg stored = account.message(msg.id);
        ChatMsgItem item(Orvan::ROOM_TYPE_CHAT, &stored);
        view.insertMsg(item);
        for (QTextBlock block = view.document()->begin(); block.isValid(); block = block.next()) {
            // userData() yields the Qt base class, hence the static_cast first; the dynamic_cast
            // then picks out voice blocks and passes null through for paragraphs without data.
            auto* clip = dynamic_cast<TxBlockAudioData*>(static_cast<TxBlockData*>(block.userData()));
            if (clip && clip->msgId == msg.id)
                return clip;
        }
        return nullptr;
    }
    void click(TxBlockAudioData* clip)
    {
        // Sends the id the button has at this moment, so the same helper plays a stopped clip and
        // stops a playing one.
        EXPECT_TRUE(handler.handleClick(seed.single, Orvan::ROOM_TYPE_CHAT, clip->button().id, clip));
    }
    static bool playing(const TxBlockAudioData* clip)
    {
        // The flag and the id must agree; a button that shows one state but acts on the other
        // counts as neither playing nor stopped.
        return clip->button().playing && clip->button().id == TxBlockAudioData::StopId;
    }
    static bool stopped(const TxBlockAudioData* clip)
    {
        return !clip->button().playing && clip->button().id == TxBlockAudioData::PlayId;
    }

    static FakeVoiceLibrary library;
    static ovtest::ChatAccount account;
    static ovtest::ChatAccount::Seed seed;
    ChatBrowser view;
    ChatObjectClickHandler handler;
};

FakeVoiceLibrary TxBlockAudioDataTest::library;
ovtest::ChatAccount TxBlockAudioDataTest::account;
ovtest::ChatAccount::Seed TxBlockAudioDataTest::seed;

TEST_F(TxBlockAudioDataTest, PlayingBWhileAPlaysStopsAFirstAndEachButtonFollowsItsReports)
{
    // The first click of the process sets the listener.
    if (!ovtest::inFreshProcess())
        return;
    TxBlockAudioData* a = writeClip(seed.peer);
    TxBlockAudioData* b = writeClip(0);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(QSizeF(100, 30), a->intrinsicSize());
    EXPECT_TRUE(stopped(a));
    // Drops whatever was recorded while the blocks were written, so the next check covers the
    // click alone.
    library.takeCalls();

    click(a);
    EXPECT_TRUE(library.hasListener()) << "the listener is set on the first click";
    const std::string room = seed.single;
    EXPECT_EQ((Calls{"play " + room + " " + a->msgId}), library.takeCalls());
    library.report(a->msgId, 1);
    // The report arrives from another thread, so the button is polled until it has followed. The
    // click alone is not taken as the start of playback.
    ASSERT_TRUE(ovtest::waitFor([&] { return playing(a); }, 10000));
    EXPECT_TRUE(a->played);
    EXPECT_EQ(a->msgId, AudioListener::instance(false)->currentKey());
    view.show();
    ovtest::saveScreenshot(view.grab().toImage(), QStringLiteral("TxBlockAudioData-playing"));

    click(b);
    // The order matters: the stop for A has to reach the library before the play for B.
    EXPECT_EQ((Calls{"stop " + a->msgId, "play " + room + " " + b->msgId}), library.takeCalls());
    // A's end is reported before B's start. Once B shows as playing, A's report has been handled
    // too, so A can be checked without another wait.
    library.report(a->msgId, 3);
    library.report(b->msgId, 1);
    ASSERT_TRUE(ovtest::waitFor([&] { return playing(b); }, 10000));
    EXPECT_TRUE(stopped(a)) << "A's state 3 came first";

    // A report for another clip changes neither (queued in order before B's end).
    library.report("not-shown", 1);
    library.report("not-shown", 3);
    library.report(b->msgId, 3);
    ASSERT_TRUE(ovtest::waitFor([&] { return stopped(b); }, 10000));
    EXPECT_TRUE(stopped(a));

    // The stop button stops the clip that started last.
    library.report(b->msgId, 1);
    ASSERT_TRUE(ovtest::waitFor([&] { return playing(b); }, 10000));
    click(b);
    EXPECT_EQ((Calls{"stop " + b->msgId}), library.takeCalls());
}

TEST_F(TxBlockAudioDataTest, DestroyingThePlayingBlockStopsItsClipOnly)
{
    TxBlockAudioData* a = writeClip(seed.peer);
    TxBlockAudioData* b = writeClip(seed.peer);
    click(b);
    library.report(b->msgId, 1);
    ASSERT_TRUE(ovtest::waitFor([&] { return playing(b); }, 10000));
    // A copy of the key, because clearMsgs() destroys the block that b points to.
    const std::string playingKey = b->msgId;
    (void)a;
    // Removes the play call of the click, so that only what clearMsgs() causes is left.
    library.takeCalls();

    view.clearMsgs();
    // Both blocks are destroyed but a single stop is expected: the clip of a was not playing and
    // must not send one.
    EXPECT_EQ((Calls{"stop " + playingKey}), library.takeCalls());
}

} // namespace

} // namespace tx_block_audio_data_test
