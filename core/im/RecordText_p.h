#pragma once

#include "core/im/CppStanza.h"

#include <string>

// Readers shared by the record classes.

// Copies the attribute into field when present; leaves field unchanged otherwise.
inline void readAttr(const CppStanza& node, const char* name, std::string& field)
{
    if (const char* value = node.GetAttribute(name))
        field = value;
}

// "class" and "method" of the stanza's first "action" child; false when the
// child or either attribute is missing.
inline bool readActionName(const CppStanza* stanza, std::string& cls, std::string& method)
{
    auto action = stanza ? stanza->GetChild("action") : nullptr;
    const char* c = action ? action->GetAttribute("class") : nullptr;
    const char* m = action ? action->GetAttribute("method") : nullptr;
    if (!c || !m)
        return false;
    cls = c;
    method = m;
    return true;
}
