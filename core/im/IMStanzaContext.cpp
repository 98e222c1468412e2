/*
 * Keeps one library context pointer and JID for the whole process, both guarded by one mutex; the
 * pointer is stored but never freed here.
 */
#include "core/im/IMStanzaContext.h"

#include <mutex>

namespace {

struct Published {
    std::mutex mutex;
    XmppCtx* ctx = nullptr;
    std::string jid;
};

// Built on first use, so callers during static initialisation find it ready.
Published& published()
{
    static Published p;
    return p;
}

} // namespace

void IMStanzaContext::Set(XmppCtx* ctx, const std::string& jid)
{
    std::lock_guard<std::mutex> lock(published().mutex);
    published().ctx = ctx;
    published().jid = jid;
}

XmppCtx* IMStanzaContext::Context()
{
    std::lock_guard<std::mutex> lock(published().mutex);
    return published().ctx;
}

std::string IMStanzaContext::Jid()
{
    std::lock_guard<std::mutex> lock(published().mutex);
    return published().jid;
}
