/*
 * Checks how stanza, id and timed handlers are registered, matched, run in order and removed. The
 * fixture sets up a context with a hand-driven clock and one bare connection, linked into the
 * context's list so that the timed pass, which takes only the context, can reach it. A test
 * registers handlers with a Recorder as user data, then either sends a stanza through fire() or
 * moves g_now and calls XmppHandler_FireTimed. The recorded tags show which handlers ran and in
 * what order.
 */
#include "core/xmpp/XmppHandler.h"
#include "core/xmpp/XmppConn_p.h"
#include "core/xmpp/XmppCtx.h"
#include "core/xmpp/XmppCtx_p.h"
#include "core/xmpp/XmppHash.h"
#include "core/xmpp/XmppStanza.h"
#include "core/xmpp/XmppTime.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace xmpp_handler_test {

namespace {

// Time returned by the fake clock, in the same unit as the timed handler periods. Tests move it by
// hand, so nothing here has to sleep; SetUp puts it back to 1000.
uint64_t g_now = 1000;
uint64_t fakeClock()
{
    return g_now;
}

// Records calls: each handler appends its tag and returns what the test set.
struct Recorder {
    std::vector<std::string> calls;
    // Return value of the handlers: nonzero keeps the handler registered, 0 removes it after that
    // call.
    int keep = 1;
};

int handlerA(XmppConn*, XmppStanza* s, void* u)
{
    auto* r = static_cast<Recorder*>(u);
    r->calls.push_back(std::string("A:") + XmppStanza_GetName(s));
    return r->keep;
}
int handlerB(XmppConn*, XmppStanza* s, void* u)
{
    auto* r = static_cast<Recorder*>(u);
    r->calls.push_back(std::string("B:") + XmppStanza_GetName(s));
    return r->keep;
}
int timedA(XmppConn*, int key, void* u)
{
    auto* r = static_cast<Recorder*>(u);
    // The key tells apart several registrations of this one function; a handler added without a
    // key shows up as "T0".
    r->calls.push_back("T" + std::to_string(key));
    return r->keep;
}

class XmppHandlerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_now = 1000;
        // The clock goes in before any handler is added, since due times are counted from the time
        // of registration.
        XmppTime_SetClock(fakeClock);
        ctx = XmppCtx_New(nullptr, nullptr);
        // The tables live in the connection; a bare one is enough here.
        conn = XmppCtx_Make<XmppConn>(ctx);
        conn->ctx = ctx;
        // Timed handlers run in this state; the test that sets state 1 shows them being passed
        // over.
        conn->state = 2;
        // The table gets no release callback, so TearDown deletes the id handlers before it
        // releases the table.
        conn->idHandlers = XmppHash_New(ctx, 32, nullptr);
        // A list of one node held by the fixture itself, not allocated from the context.
        item = XmppConnList{conn, nullptr};
        ctx->connList = &item;
    }
    // The order matters: handlers go while the connection and its id table still exist, the list
    // is cleared before the connection it points to is freed, and the context goes after
    // everything allocated from it. Removing the fake clock keeps it from reaching later tests in
    // the same process.
    void TearDown() override
    {
        XmppHandler_DeleteAllTimed(conn);
        XmppHandler_DeleteAllId(conn);
        XmppHandler_DeleteAll(conn);
        XmppHash_Release(conn->idHandlers);
        ctx->connList = nullptr;
        XmppCtx_Unmake(ctx, conn);
        XmppCtx_Destroy(ctx);
        XmppTime_SetClock(nullptr);
    }
    // Returns a stanza with one reference owned by the caller, normally handed on to fire(). The
    // namespace is put on a "query" child, not on the stanza itself, because that is where an iq
    // carries it.
    XmppStanza* stanza(const char* name, const char* id = nullptr, const char* type = nullptr,
                       const char* childNs = nullptr)
    {
        XmppStanza* s = XmppStanza_New(ctx);
        XmppStanza_SetName(s, name);
        if (id)
            XmppStanza_SetId(s, id);
        if (type)
            XmppStanza_SetType(s, type);
        if (childNs) {
            XmppStanza* q = XmppStanza_New(ctx);
            XmppStanza_SetName(q, "query");
            XmppStanza_SetNs(q, childNs);
            XmppStanza_AddChild(s, q);
            // The parent holds the child from here on, so only the local reference is given up.
            XmppStanza_Release(q);
        }
        return s;
    }
    // Takes over the caller's reference; the stanza must not be used after this call.
    void fire(XmppStanza* s)
    {
        XmppHandler_FireStanza(conn, s);
        XmppStanza_Release(s);
    }

    XmppCtx* ctx = nullptr;
    XmppConn* conn = nullptr;
    XmppConnList item{};
    Recorder rec;
};

TEST_F(XmppHandlerTest, handlerReturningZeroIsNotCalledAgain)
{
    rec.keep = 0;
    XmppHandler_Add(conn, handlerA, nullptr, "message", nullptr, &rec);
    fire(stanza("message"));
    fire(stanza("message"));
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"A:message"}));
}

TEST_F(XmppHandlerTest, duplicateRegistrationKeepsFirstUserData)
{
    Recorder other;
    XmppHandler_Add(conn, handlerA, "ns", "iq", "get", &rec);
    XmppHandler_AddUser(conn, handlerA, "ns", "iq", "get", &other);
    fire(stanza("iq", nullptr, "get", "ns"));
    EXPECT_EQ(rec.calls.size(), 1u);
    EXPECT_TRUE(other.calls.empty());
}

// Filters for one registration and whether they should accept the fixed iq below. A null filter
// accepts anything.
struct MatchCase {
    const char* name;
    const char* ns;
    const char* elem;
    const char* type;
    bool matches;
};

class XmppHandlerMatchTest : public XmppHandlerTest, public ::testing::WithParamInterface<MatchCase> {};

TEST_P(XmppHandlerMatchTest, matchesNamespaceNameAndType)
{
    const MatchCase& c = GetParam();
    XmppHandler_Add(conn, handlerA, c.ns, c.elem, c.type, &rec);
    // <iq type="get"><query xmlns="jabber:iq:version"/></iq>
    fire(stanza("iq", nullptr, "get", "jabber:iq:version"));
    EXPECT_EQ(rec.calls.size(), c.matches ? 1u : 0u);
}

// The name field becomes part of the test name, so it must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(
    Matches, XmppHandlerMatchTest,
    ::testing::Values(MatchCase{"all", nullptr, nullptr, nullptr, true},
                      MatchCase{"childNamespace", "jabber:iq:version", "iq", nullptr, true},
                      MatchCase{"otherNamespace", "jabber:iq:roster", "iq", nullptr, false},
                      MatchCase{"otherName", nullptr, "message", nullptr, false},
                      MatchCase{"sameType", nullptr, "iq", "get", true},
                      MatchCase{"otherType", nullptr, "iq", "result", false}),
    [](const ::testing::TestParamInfo<MatchCase>& info) { return info.param.name; });

// Recorder for handlers that are added from inside another handler. It must be set before fire().
Recorder* g_added = nullptr;
// Returning 0 makes this a one-shot, so handlerB is added a single time.
int addingHandler(XmppConn* conn, XmppStanza*, void*)
{
    XmppHandler_Add(conn, handlerB, nullptr, nullptr, nullptr, g_added);
    return 0;
}

// A handler added to the list being walked is left out of the current stanza: "first" reaches only
// the adding handler, "second" reaches handlerB.
TEST_F(XmppHandlerTest, handlerAddedDuringDispatchSeesOnlyLaterStanzas)
{
    g_added = &rec;
    XmppHandler_Add(conn, addingHandler, nullptr, nullptr, nullptr, nullptr);
    fire(stanza("first"));
    EXPECT_TRUE(rec.calls.empty());
    fire(stanza("second"));
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"B:second"}));
}

int addingIdHandler(XmppConn* conn, XmppStanza*, void*)
{
    XmppHandler_AddUser(conn, handlerB, nullptr, "iq", nullptr, g_added);
    return 0;
}

TEST_F(XmppHandlerTest, stanzaHandlerAddedByIdHandlerSeesSameStanza)
{
    g_added = &rec;
    XmppHandler_AddId(conn, addingIdHandler, "login1", nullptr);
    fire(stanza("iq", "login1", "result"));
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"B:iq"}));
}

// Both handlers wait for the same id, but the one added with XmppHandler_AddIdUser is held back
// until the connection is authenticated. It is skipped rather than dropped, so the second stanza
// still finds it.
TEST_F(XmppHandlerTest, ownerIdHandlerWaitsForAuthentication)
{
    Recorder lib;
    XmppHandler_AddIdUser(conn, handlerA, "x1", &rec);
    XmppHandler_AddId(conn, handlerB, "x1", &lib);
    fire(stanza("iq", "x1"));
    EXPECT_TRUE(rec.calls.empty());
    EXPECT_EQ(lib.calls.size(), 1u);
    conn->authenticated = 1;
    fire(stanza("iq", "x1"));
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"A:iq"}));
    EXPECT_EQ(lib.calls.size(), 2u);
}

TEST_F(XmppHandlerTest, idHandlersRunInOrderAndOneShotsGo)
{
    Recorder keep;
    rec.keep = 0;
    XmppHandler_AddId(conn, handlerA, "i", &rec);
    XmppHandler_AddId(conn, handlerB, "i", &keep);
    // Within one id the function alone marks a duplicate; the different user data does not make it
    // a new handler, so rec never gets a "B:iq".
    XmppHandler_AddId(conn, handlerB, "i", &rec); // same handler: ignored
    fire(stanza("iq", "i"));
    fire(stanza("iq", "i"));
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"A:iq"}));
    EXPECT_EQ(keep.calls, (std::vector<std::string>{"B:iq", "B:iq"}));
    XmppHandler_DeleteId(conn, handlerB, "i");
    fire(stanza("iq", "i"));
    EXPECT_EQ(keep.calls.size(), 2u);
    // An id loses its table entry with its last handler, so used ids do not pile up.
    EXPECT_EQ(XmppHash_Count(conn->idHandlers), 0);
}

// Removes itself from both tables while it is being called, then returns 1. The "keep me" result
// must not bring the deleted entry back or touch it.
int selfDeletingHandler(XmppConn* conn, XmppStanza*, void* u)
{
    static_cast<Recorder*>(u)->calls.push_back("self");
    XmppHandler_Delete(conn, selfDeletingHandler);
    XmppHandler_DeleteId(conn, selfDeletingHandler, "d");
    return 1;
}

// On the first stanza the id entry records "self" and deletes both registrations, so the walk over
// the stanza handlers that follows finds only handlerA. The second stanza also reaches only
// handlerA, giving one "self" and two "A:iq".
TEST_F(XmppHandlerTest, deletingInsideDispatchIsSafe)
{
    XmppHandler_AddId(conn, selfDeletingHandler, "d", &rec);
    XmppHandler_Add(conn, selfDeletingHandler, nullptr, nullptr, nullptr, &rec);
    XmppHandler_Add(conn, handlerA, nullptr, nullptr, nullptr, &rec);
    fire(stanza("iq", "d"));
    fire(stanza("iq", "d"));
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"self", "A:iq", "A:iq"}));
}

// Added at 1000 with period 100, the handler is due at 1100. At 1099 nothing runs and 1 is
// returned as the time left. At 1100 it runs, returns 0 and is removed; with no handler left the
// result is the largest uint64_t.
TEST_F(XmppHandlerTest, timedHandlerRunsOnceWhenDueAndReportsNextDue)
{
    rec.keep = 0;
    XmppHandler_AddTimed(conn, timedA, 100, &rec);
    g_now += 99;
    EXPECT_EQ(XmppHandler_FireTimed(ctx), 1u);
    EXPECT_TRUE(rec.calls.empty());
    g_now += 1;
    EXPECT_EQ(XmppHandler_FireTimed(ctx), std::numeric_limits<uint64_t>::max());
    g_now += 500;
    XmppHandler_FireTimed(ctx);
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"T0"}));
}

TEST_F(XmppHandlerTest, fireTimedReturnsTimeUntilNextDue)
{
    XmppHandler_AddTimed(conn, timedA, 250, &rec);
    EXPECT_EQ(XmppHandler_FireTimed(ctx), 250u);
    g_now += 50;
    EXPECT_EQ(XmppHandler_FireTimed(ctx), 200u);
}

// At 1100 the handler is due but held back for lack of authentication. The reset at 1100 starts
// its period afresh, so it stays quiet at 1199 and runs at 1200. Deleting needs both function and
// key.
TEST_F(XmppHandlerTest, ownerTimedHandlersWaitForAuthenticationAndReset)
{
    XmppHandler_AddTimedUser(conn, timedA, 100, 7, &rec);
    g_now += 100;
    XmppHandler_FireTimed(ctx);
    EXPECT_TRUE(rec.calls.empty());
    conn->authenticated = 1;
    XmppHandler_ResetTimed(conn, true);
    g_now += 99;
    XmppHandler_FireTimed(ctx);
    EXPECT_TRUE(rec.calls.empty());
    g_now += 1;
    XmppHandler_FireTimed(ctx);
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"T7"}));
    XmppHandler_DeleteTimed(conn, timedA, 7);
    g_now += 1000;
    XmppHandler_FireTimed(ctx);
    EXPECT_EQ(rec.calls.size(), 1u);
}

// Each tag makes a separate function. One shared function could be taken for a duplicate
// registration and ignored.
template <char Tag> int tagged(XmppConn*, XmppStanza*, void* u)
{
    static_cast<Recorder*>(u)->calls.push_back(std::string(1, Tag));
    return 1;
}

// Registration order is c, d, a, b, e, x. The id handlers a and b still come first, then the
// matching stanza handlers in the order they were added; x asks for "message" and stays out.
TEST_F(XmppHandlerTest, idHandlersRunFirstThenStanzaHandlersInInsertionOrder)
{
    conn->authenticated = 1;
    XmppHandler_AddUser(conn, tagged<'c'>, nullptr, "iq", nullptr, &rec);
    XmppHandler_Add(conn, tagged<'d'>, nullptr, nullptr, nullptr, &rec);
    XmppHandler_AddIdUser(conn, tagged<'a'>, "q1", &rec);
    XmppHandler_AddId(conn, tagged<'b'>, "q1", &rec);
    XmppHandler_Add(conn, tagged<'e'>, nullptr, "iq", "get", &rec);
    XmppHandler_AddUser(conn, tagged<'x'>, nullptr, "message", nullptr, &rec);
    fire(stanza("iq", "q1", "get"));
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"a", "b", "c", "d", "e"}));
}

// Due times start at 1250, 1100 and 1300. At 1100 only key 1 runs. At 1250 keys 2 and 1 are both
// due, and key 2 goes first because it was added first, although key 1 has been due for longer.
// The 50 returned then is the time left to the handler due at 1300.
TEST_F(XmppHandlerTest, dueTimedHandlersRunInInsertionOrderAndNextDueIsTheNearest)
{
    conn->authenticated = 1;
    XmppHandler_AddTimedUser(conn, timedA, 250, 2, &rec);
    XmppHandler_AddTimedUser(conn, timedA, 100, 1, &rec);
    XmppHandler_AddTimed(conn, timedA, 300, &rec);
    EXPECT_EQ(XmppHandler_FireTimed(ctx), 100u);
    g_now += 100;
    // The one that ran is next due a whole period later.
    EXPECT_EQ(XmppHandler_FireTimed(ctx), 100u);
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"T1"}));
    g_now += 150;
    EXPECT_EQ(XmppHandler_FireTimed(ctx), 50u);
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"T1", "T2", "T1"}));
}

// Handlers of such a connection do not count towards the next due time either, so the result is
// the same as with no handlers.
TEST_F(XmppHandlerTest, timedHandlersOfUnconnectedConnectionNeverRun)
{
    conn->state = 1;
    XmppHandler_AddTimed(conn, timedA, 10, &rec);
    g_now += 1000;
    EXPECT_EQ(XmppHandler_FireTimed(ctx), std::numeric_limits<uint64_t>::max());
    EXPECT_TRUE(rec.calls.empty());
}

// The clock moves from 0xFFFFFF00 to 0x100000100, which is 512 later, so 1000 - 512 = 488 remains.
// Times cut to 32 bits would see the clock jump back to 0x100.
TEST_F(XmppHandlerTest, clockDoesNotWrapAfterThirtyTwoBits)
{
    g_now = 0xFFFFFF00ull;
    XmppHandler_AddTimed(conn, timedA, 1000, &rec);
    g_now += 0x200; // past 2^32
    EXPECT_EQ(XmppHandler_FireTimed(ctx), 1000u - 0x200);
    EXPECT_TRUE(rec.calls.empty());
}

} // namespace

} // namespace xmpp_handler_test
