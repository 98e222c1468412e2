/*
 * Keeps three kinds of callbacks on a connection and runs them: timed ones by elapsed time, id
 * ones by a stanza's id, and stanza ones by namespace, name and type. A handler that returns 0 is
 * dropped. Apart from clearing the whole id table, removal takes two steps because handlers may
 * delete entries during a walk: the entry is flagged as removed, then a sweep unlinks and frees
 * it. The timed list is guarded by the connection's recursive mutex; the id and stanza lists take
 * no lock here.
 */
#include "core/xmpp/XmppHandler.h"
#include "core/xmpp/XmppConn_p.h"
#include "core/xmpp/XmppCtx.h"
#include "core/xmpp/XmppCtx_p.h"
#include "core/xmpp/XmppHash.h"
#include "core/xmpp/XmppStanza.h"
#include "core/xmpp/XmppTime.h"

#include <cstring>
#include <limits>

namespace {

const int kIdBuckets = 32;

// Null means "not given" and equals only null, so a type filter of "get" does not match a stanza
// without a type.
bool sameText(const char* a, const char* b)
{
    if (!a || !b)
        return a == b;
    return std::strcmp(a, b) == 0;
}

// Null comes back both for no text and for a failed copy; the flag is set only for the failure.
// Without it a lost filter would be stored as null and match everything.
char* copyOrNone(XmppCtx* ctx, const char* s, bool* failed)
{
    if (!s)
        return nullptr;
    char* c = XmppCtx_Strdup(ctx, s);
    if (!c)
        *failed = true;
    return c;
}

void freeStanzaEntry(XmppCtx* ctx, XmppStanzaEntry* e)
{
    XmppCtx_Free(ctx, e->ns);
    XmppCtx_Free(ctx, e->name);
    XmppCtx_Free(ctx, e->type);
    XmppCtx_Free(ctx, e);
}

void freeIdEntry(XmppCtx* ctx, XmppIdEntry* e)
{
    XmppCtx_Free(ctx, e->id);
    XmppCtx_Free(ctx, e);
}

// True only when a new entry was linked; a live entry with the same handler and key, or a failed
// allocation, gives false. The last run starts as the current time, so the first call comes one
// full period after registration.
bool linkTimed(XmppConn* conn, XmppTimedHandler handler, int period, int key, void* userdata)
{
    std::lock_guard<std::recursive_mutex> lock(conn->mutex);
    XmppTimedEntry** link = &conn->timedHandlers;
    // Flagged entries do not count as duplicates, so a handler can delete itself and register
    // again within the same call. The loop ends on the tail link, where the new entry goes.
    for (; *link; link = &(*link)->next)
        if ((*link)->handler == handler && (*link)->key == key && !(*link)->removed)
            return false;
    auto* e = static_cast<XmppTimedEntry*>(XmppCtx_Alloc(conn->ctx, sizeof(XmppTimedEntry)));
    if (!e)
        return false;
    *e = XmppTimedEntry{key,         handler, userdata, false, false, nullptr, static_cast<uint64_t>(period),
                        XmppTimeMs()};
    *link = e;
    return true;
}

void addTimed(XmppConn* conn, XmppTimedHandler handler, int period, int key, void* userdata)
{
    // A loop waiting on another thread works out its wait again with the new handler.
    if (linkTimed(conn, handler, period, key, userdata))
        XmppCtx_Wake(conn->ctx);
}

// The caller holds the mutex and makes sure no walk is under way, since a walk still reads the
// next pointer of a flagged entry.
void sweepTimed(XmppConn* conn)
{
    for (XmppTimedEntry** link = &conn->timedHandlers; *link;) {
        XmppTimedEntry* e = *link;
        if (e->removed) {
            *link = e->next;
            XmppCtx_Free(conn->ctx, e);
        } else {
            link = &e->next;
        }
    }
}

// Entries added with user set to 1 run only while the connection is authenticated. A handler
// already live under this id is not added twice, and its old userdata stays.
void addId(XmppConn* conn, XmppStanzaHandler handler, const char* id, void* userdata, int user)
{
    auto* head = static_cast<XmppIdEntry*>(XmppHash_Get(conn->idHandlers, id));
    XmppIdEntry* last = nullptr;
    for (XmppIdEntry* e = head; e; e = e->next) {
        if (e->handler == handler && !e->removed)
            return;
        // Flagged entries count as the tail too, so the new entry is chained behind them and
        // survives the sweep that later frees them.
        last = e;
    }
    auto* e = static_cast<XmppIdEntry*>(XmppCtx_Alloc(conn->ctx, sizeof(XmppIdEntry)));
    if (!e)
        return;
    *e = XmppIdEntry{user, handler, userdata, false, false, nullptr, XmppCtx_Strdup(conn->ctx, id)};
    if (!e->id) {
        XmppCtx_Free(conn->ctx, e);
        return;
    }
    // The table stores only the head of each id's list. Appending leaves it unchanged; only the
    // first entry of an id needs a table insert.
    if (last) {
        last->next = e;
    } else if (XmppHash_Add(conn->idHandlers, id, e) != 0) {
        freeIdEntry(conn->ctx, e);
    }
}

// Unlinks removed entries of one id list, keeping the table's head current.
void sweepId(XmppConn* conn, const char* id)
{
    auto* head = static_cast<XmppIdEntry*>(XmppHash_Get(conn->idHandlers, id));
    XmppIdEntry* first = head;
    for (XmppIdEntry** link = &first; *link;) {
        XmppIdEntry* e = *link;
        if (e->removed) {
            *link = e->next;
            freeIdEntry(conn->ctx, e);
        } else {
            link = &e->next;
        }
    }
    // The head changes only when the first entry was freed; otherwise, or when the id has no list,
    // the table is already right.
    if (first == head)
        return;
    // The key text may belong to a freed entry: keep a copy while the table changes.
    char* key = XmppCtx_Strdup(conn->ctx, id);
    if (!key)
        return;
    // Adding under an existing key replaces the stored head with the first survivor. An emptied
    // list loses its key, so lookups do not find a freed entry.
    if (first)
        XmppHash_Add(conn->idHandlers, key, first);
    else
        XmppHash_Drop(conn->idHandlers, key);
    XmppCtx_Free(conn->ctx, key);
}

// The same handler may be registered several times with different filters; only an exact match of
// handler and all three filters is a duplicate. A null filter differs from any given text.
void addStanza(XmppConn* conn, XmppStanzaHandler handler, const char* ns, const char* name, const char* type,
               void* userdata, int user)
{
    XmppStanzaEntry** link = &conn->handlers;
    for (; *link; link = &(*link)->next) {
        XmppStanzaEntry* e = *link;
        if (!e->removed && e->handler == handler && sameText(e->ns, ns) && sameText(e->name, name) &&
            sameText(e->type, type))
            return;
    }
    auto* e = static_cast<XmppStanzaEntry*>(XmppCtx_Alloc(conn->ctx, sizeof(XmppStanzaEntry)));
    if (!e)
        return;
    bool failed = false;
    *e = XmppStanzaEntry{user,
                         handler,
                         userdata,
                         false,
                         false,
                         nullptr,
                         copyOrNone(conn->ctx, ns, &failed),
                         copyOrNone(conn->ctx, name, &failed),
                         copyOrNone(conn->ctx, type, &failed)};
    if (failed) {
        freeStanzaEntry(conn->ctx, e);
        return;
    }
    *link = e;
}

void sweepStanzas(XmppConn* conn)
{
    for (XmppStanzaEntry** link = &conn->handlers; *link;) {
        XmppStanzaEntry* e = *link;
        if (e->removed) {
            *link = e->next;
            freeStanzaEntry(conn->ctx, e);
        } else {
            link = &e->next;
        }
    }
}

// Matches the stanza's own namespace or that of a direct child, but no deeper. An iq in
// jabber:client holding a query in jabber:iq:roster therefore matches either of the two.
bool nsMatches(XmppStanza* stanza, const char* ns)
{
    if (!ns || sameText(XmppStanza_GetNs(stanza), ns))
        return true;
    for (XmppStanza* c = XmppStanza_GetChildren(stanza); c; c = XmppStanza_GetNext(c))
        if (sameText(XmppStanza_GetNs(c), ns))
            return true;
    return false;
}

// Id entries have no enabled check, so a handler appended to this id during the walk can still run
// for the same stanza.
void fireIdHandlers(XmppConn* conn, XmppStanza* stanza, const char* id)
{
    // The stanza's id text stays valid while the walk runs; handlers may change the list.
    const char* saved = conn->firingId;
    conn->firingId = id;
    for (auto* e = static_cast<XmppIdEntry*>(XmppHash_Get(conn->idHandlers, id)); e; e = e->next) {
        if (e->removed || !(e->user == 0 || conn->authenticated))
            continue;
        if (e->handler(conn, stanza, e->userdata) == 0)
            e->removed = true;
    }
    // Restoring the outer id lets firings nest. When the outer walk is on the same id, the sweep
    // is left to it, because it still stands on one of these entries.
    conn->firingId = saved;
    if (!saved || std::strcmp(saved, id) != 0)
        sweepId(conn, id);
}

void fireStanzaHandlers(XmppConn* conn, XmppStanza* stanza)
{
    // New entries start disabled, so a handler added while this stanza is handled waits until a
    // later firing enables it.
    for (XmppStanzaEntry* e = conn->handlers; e; e = e->next)
        e->enabled = true;
    ++conn->firingStanzas;
    const char* name = XmppStanza_GetName(stanza);
    const char* type = XmppStanza_GetType(stanza);
    for (XmppStanzaEntry* e = conn->handlers; e; e = e->next) {
        if (!e->enabled || e->removed)
            continue;
        if (!nsMatches(stanza, e->ns) || (e->name && !sameText(e->name, name)) ||
            (e->type && !sameText(e->type, type)))
            continue;
        if (e->handler(conn, stanza, e->userdata) == 0)
            e->removed = true;
    }
    // Only the outermost firing sweeps; a nested one would free entries that the outer walk still
    // has to step over.
    if (--conn->firingStanzas == 0)
        sweepStanzas(conn);
}

// Returns the milliseconds until the next handler is due, or the largest value if none is pending.
// The mutex stays held while handlers run; being recursive, it lets them add or delete timed
// entries from the same thread.
uint64_t fireConnTimed(XmppConn* conn)
{
    uint64_t next = std::numeric_limits<uint64_t>::max();
    std::lock_guard<std::recursive_mutex> lock(conn->mutex);
    for (XmppTimedEntry* e = conn->timedHandlers; e; e = e->next)
        e->enabled = true;
    ++conn->firingTimed;
    for (XmppTimedEntry* e = conn->timedHandlers; e; e = e->next) {
        // Skipped entries do not shorten the wait either: those added during this pass, and those
        // with a non-zero key before authentication.
        if (!e->enabled || e->removed || (e->key != 0 && !conn->authenticated))
            continue;
        uint64_t now = XmppTimeMs();
        uint64_t elapsed = XmppTimeDiff(e->lastRun, now);
        if (elapsed >= e->period) {
            // Set before the call, so the time spent in the handler counts towards the next
            // period.
            e->lastRun = now;
            if (e->handler(conn, e->key, e->userdata) == 0)
                e->removed = true;
            else if (e->period < next)
                next = e->period;
        } else if (e->period - elapsed < next) {
            // With a period of 1000 and a last run 400 ms ago, 600 ms remain. An entry that has
            // just run counts with its whole period instead.
            next = e->period - elapsed;
        }
    }
    if (--conn->firingTimed == 0)
        sweepTimed(conn);
    return next;
}

} // namespace

void XmppHandler_AddTimed(XmppConn* conn, XmppTimedHandler handler, int period, void* userdata)
{
    addTimed(conn, handler, period, 0, userdata);
}

void XmppHandler_AddTimedUser(XmppConn* conn, XmppTimedHandler handler, int period, int key, void* userdata)
{
    addTimed(conn, handler, period, key, userdata);
}

// One match is enough, as registration refuses a second live entry with the same handler and key.
void XmppHandler_DeleteTimed(XmppConn* conn, XmppTimedHandler handler, int key)
{
    std::lock_guard<std::recursive_mutex> lock(conn->mutex);
    for (XmppTimedEntry* e = conn->timedHandlers; e; e = e->next) {
        if (e->handler == handler && e->key == key && !e->removed) {
            e->removed = true;
            break;
        }
    }
    // The firing pass holds the mutex throughout, so a non-zero count here means the call comes
    // from a handler on the same thread; that pass sweeps when it ends.
    if (conn->firingTimed == 0)
        sweepTimed(conn);
}

void XmppHandler_DeleteAllTimed(XmppConn* conn)
{
    std::lock_guard<std::recursive_mutex> lock(conn->mutex);
    for (XmppTimedEntry* e = conn->timedHandlers; e; e = e->next)
        e->removed = true;
    if (conn->firingTimed == 0)
        sweepTimed(conn);
}

bool XmppHandler_HasTimed(XmppConn* conn, XmppTimedHandler handler, int key)
{
    std::lock_guard<std::recursive_mutex> lock(conn->mutex);
    for (const XmppTimedEntry* e = conn->timedHandlers; e; e = e->next)
        if (e->handler == handler && e->key == key && !e->removed)
            return true;
    return false;
}

// Restarts the period of the chosen entries from now, so an entry that was nearly due waits a full
// period again. With userOnly set, entries with key 0 keep their timing.
void XmppHandler_ResetTimed(XmppConn* conn, bool userOnly)
{
    std::lock_guard<std::recursive_mutex> lock(conn->mutex);
    uint64_t now = XmppTimeMs();
    for (XmppTimedEntry* e = conn->timedHandlers; e; e = e->next)
        if (!userOnly || e->key != 0)
            e->lastRun = now;
}

void XmppHandler_AddId(XmppConn* conn, XmppStanzaHandler handler, const char* id, void* userdata)
{
    addId(conn, handler, id, userdata, 0);
}

void XmppHandler_AddIdUser(XmppConn* conn, XmppStanzaHandler handler, const char* id, void* userdata)
{
    addId(conn, handler, id, userdata, 1);
}

void XmppHandler_DeleteId(XmppConn* conn, XmppStanzaHandler handler, const char* id)
{
    for (auto* e = static_cast<XmppIdEntry*>(XmppHash_Get(conn->idHandlers, id)); e; e = e->next) {
        if (e->handler == handler && !e->removed) {
            e->removed = true;
            break;
        }
    }
    // While this id is being fired, the entry stays linked and flagged, and the firing walk sweeps
    // it afterwards.
    if (!conn->firingId || std::strcmp(conn->firingId, id) != 0)
        sweepId(conn, id);
}

// Replaces the table rather than emptying it. The new one is made first, so a failed allocation
// leaves the existing handlers in place.
void XmppHandler_DeleteAllId(XmppConn* conn)
{
    XmppHash* fresh = XmppHash_New(conn->ctx, kIdBuckets, nullptr);
    if (!fresh)
        return;
    XmppHashIter* iter = XmppHashIter_New(conn->idHandlers);
    for (const char* key; iter && (key = XmppHashIter_Next(iter));) {
        auto* e = static_cast<XmppIdEntry*>(XmppHash_Get(conn->idHandlers, key));
        while (e) {
            // Read before the entry is freed. The table's keys are copies of their own, so freeing
            // an entry's id does not disturb the iteration.
            XmppIdEntry* next = e->next;
            freeIdEntry(conn->ctx, e);
            e = next;
        }
    }
    XmppHashIter_Release(iter);
    XmppHash_Release(conn->idHandlers);
    conn->idHandlers = fresh;
}

void XmppHandler_Add(XmppConn* conn, XmppStanzaHandler handler, const char* ns, const char* name,
                     const char* type, void* userdata)
{
    addStanza(conn, handler, ns, name, type, userdata, 0);
}

void XmppHandler_AddUser(XmppConn* conn, XmppStanzaHandler handler, const char* ns, const char* name,
                         const char* type, void* userdata)
{
    addStanza(conn, handler, ns, name, type, userdata, 1);
}

// Matches by handler alone: if it is registered with several filters, one call removes only the
// earliest live registration.
void XmppHandler_Delete(XmppConn* conn, XmppStanzaHandler handler)
{
    for (XmppStanzaEntry* e = conn->handlers; e; e = e->next) {
        if (e->handler == handler && !e->removed) {
            e->removed = true;
            break;
        }
    }
    if (conn->firingStanzas == 0)
        sweepStanzas(conn);
}

void XmppHandler_DeleteAll(XmppConn* conn)
{
    for (XmppStanzaEntry* e = conn->handlers; e; e = e->next)
        e->removed = true;
    if (conn->firingStanzas == 0)
        sweepStanzas(conn);
}

// Id handlers run first and do not consume the stanza; the filtered handlers see it as well.
void XmppHandler_FireStanza(XmppConn* conn, XmppStanza* stanza)
{
    const char* id = XmppStanza_GetId(stanza);
    if (id && conn->idHandlers)
        fireIdHandlers(conn, stanza, id);
    fireStanzaHandlers(conn, stanza);
}

// The smallest wait over the connections in state 2; others are neither fired nor counted. The
// event loop uses it to shorten its poll.
uint64_t XmppHandler_FireTimed(XmppCtx* ctx)
{
    uint64_t next = std::numeric_limits<uint64_t>::max();
    for (XmppConnList* item = ctx->connList; item; item = item->next) {
        if (item->conn->state != 2)
            continue;
        uint64_t n = fireConnTimed(item->conn);
        if (n < next)
            next = n;
    }
    return next;
}
