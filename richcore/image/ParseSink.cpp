/*
 * Hands a text to the stored callback as pointer, byte length and context.
 */
#include "richcore/image/ParseSink.h"

void ParseSink::report(RichCore::ParseKind kind, const std::string& text) const
{
    if (callback)
        callback(kind, text.c_str(), static_cast<int>(text.size()), context);
}
