#pragma once

#include "core/base/CoreExport.h"

#include <memory>

class CppStanza;
struct XmppCtx;

// The IM session of the process.
class ORVANCORE_API IMClient {
public:
    // The library context of the session; none before the first start.
    static XmppCtx* GetXmppContext();
    // "iq" and "message" stanzas with "from" = the own JID; none without a context.
    static std::unique_ptr<CppStanza> NewIqStanza();
    static std::unique_ptr<CppStanza> NewMessageStanza();
};
