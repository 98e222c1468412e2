#pragma once

#include "core/base/CoreExport.h"

#include <string>

struct XmppCtx;

// The library context and own JID on which records build their stanzas. The
// session publishes them at every start; tests of the records set their own.
class ORVANCORE_API IMStanzaContext {
public:
    static void Set(XmppCtx* ctx, const std::string& jid);
    static XmppCtx* Context();
    static std::string Jid();
};
