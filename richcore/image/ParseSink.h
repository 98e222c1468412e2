#pragma once

#include "richcore/RichCoreTypes.h"

#include <cstdint>
#include <string>

// The parse callback and context stored by the last parse call.
struct ParseSink {
    RichCore::ParseCallback callback = nullptr;
    int64_t context = 0;

    // Calls the callback, when one is stored.
    void report(RichCore::ParseKind kind, const std::string& text) const;
};
