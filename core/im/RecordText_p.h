#pragma once

#include "core/im/CppStanza.h"
#include "core/im/IMData.h"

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

// The base parse of an answer; without error, read gets its "action" child
// when there is one.
template <class Read> bool parseAnswerAction(IMData& record, CppStanza* stanza, Read read)
{
    if (!record.IMData::ParseStanza(stanza))
        return false;
    if (record.errorCode != 0)
        return true;
    if (auto action = stanza->GetChild("action"))
        read(*action);
    return true;
}

// The base parse of an answer; without error, read gets every object of its
// "action/list".
inline bool parseAnswerList(IMData& record, CppStanza* stanza,
                            const std::function<void(const CppStanza&)>& read)
{
    return parseAnswerAction(
        record, stanza, [&read](const CppStanza& action) { ForEachAtPath(action, "list/object", read); });
}
