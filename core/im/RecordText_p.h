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

// The attribute's text, empty when missing.
inline std::string attrText(const CppStanza& node, const char* name)
{
    return node.AttributeText(name);
}
