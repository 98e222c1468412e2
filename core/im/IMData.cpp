/*
 * Holds the shared part of every record's conversion to and from a stanza. Building goes from
 * BuildAction through BuildHeader to BuildStanza, each adding its part and passing a null stanza
 * back up, while ParseStanza copies the common attributes into the record. The payload helpers
 * then tell whether the body of a received message should be read at all.
 */
#include "core/im/IMData.h"

#include "common/util/OHelperId.h"
#include "core/im/CppStanza.h"
#include "core/im/IMClient.h"
#include "core/im/StanzaText.h"

namespace {

// Gives the record an id when it has none and sets it on the stanza.
std::unique_ptr<CppStanza> withId(std::unique_ptr<CppStanza> stanza, std::string& id)
{
    // Tested before the id is made, so a failed build leaves the record without a new id.
    if (!stanza)
        return nullptr;
    // The new id is written back into the record, so the record can be matched with the answer,
    // and building it again reuses the same id.
    if (id.empty())
        id = OHelper::NewGuidString();
    stanza->SetId(id);
    return stanza;
}

} // namespace

IMData::IMData(int32_t category, int32_t subType) : category(category), subType(subType) {}

IMData::~IMData() = default;

std::unique_ptr<CppStanza> IMData::BuildStanza()
{
    if (name.empty())
        name = "iq";
    std::unique_ptr<CppStanza> stanza;
    if (name == "iq")
        stanza = IMClient::NewIqStanza();
    else if (name == "message")
        stanza = IMClient::NewMessageStanza();
    return withId(std::move(stanza), id);
}

// Fields are filled as they are read and the first missing one ends the parse. A message without
// "to" returns false but still leaves its name, ask and id in the record, which ParseMessage uses
// for the acknowledgement.
bool IMData::ParseStanza(CppStanza* stanza)
{
    if (!stanza || !stanza->GetName())
        return false;
    name = stanza->GetName();
    // Read before the checks, so that a message that does not parse can still
    // be acknowledged to the store when it asks for it.
    const char* value = stanza->GetAttribute("ask");
    if (value)
        ask = TextIsTrue(value);
    else if (name == "message")
        ask = true;
    if (!(value = stanza->GetId()))
        return false;
    id = value;
    if (!(value = stanza->GetAttribute("to")))
        return false;
    to = value;
    if (!(value = stanza->GetAttribute("from")))
        return false;
    from = value;
    // The type is optional: without it the record keeps the value it had.
    if ((value = stanza->GetType()))
        type = value;
    if (stanza->IsError()) {
        auto error = stanza->GetChild("error");
        const char* code = error ? error->GetAttribute("code") : nullptr;
        const char* description = error ? error->GetAttribute("description") : nullptr;
        if (!code || !description)
            return false;
        errorCode = Str2Int(code);
        errorText = description;
    } else if (auto action = stanza->GetChild("action")) {
        if ((value = action->GetAttribute("class")))
            actionClass = value;
        if ((value = action->GetAttribute("method")))
            actionMethod = value;
    }
    return true;
}

std::unique_ptr<CppStanza> IMData::BuildHeader(const std::string& toJid, const std::string& stanzaType)
{
    // The qualified name bypasses virtual dispatch. An override of BuildStanza that calls
    // BuildHeader would otherwise call itself without end.
    auto stanza = IMData::BuildStanza();
    if (!stanza)
        return nullptr;
    if (!toJid.empty())
        stanza->SetTo(toJid);
    if (!stanzaType.empty())
        stanza->SetType(stanzaType);
    return stanza;
}

std::unique_ptr<CppStanza> IMData::BuildMessageHeader(const std::string& toJid, const std::string& stanzaType)
{
    auto stanza = withId(IMClient::NewMessageStanza(), id);
    if (stanza) {
        // Unlike BuildHeader, this sets both attributes even when the strings are empty.
        stanza->SetTo(toJid);
        stanza->SetType(stanzaType);
    }
    return stanza;
}

std::unique_ptr<CppStanza> IMData::BuildAction(const std::string& toJid, const std::string& stanzaType,
                                               const char* cls, const char* method,
                                               std::unique_ptr<CppStanza>* action)
{
    auto stanza = BuildHeader(toJid, stanzaType);
    // The caller's action pointer is left untouched when no stanza could be built.
    if (!stanza)
        return nullptr;
    auto child = AddAction(*stanza, cls, method);
    if (action)
        *action = std::move(child);
    return stanza;
}

bool IMData::IsMessagePayload(const CppStanza* stanza) const
{
    // A record that carries an error code has no payload to read, and a null stanza is accepted
    // and gives false.
    return errorCode == 0 && stanza && stanza->IsMessage();
}

std::unique_ptr<CppStanza> IMData::PayloadChild(const CppStanza* stanza, const char* childName) const
{
    return IsMessagePayload(stanza) ? stanza->GetChild(childName) : nullptr;
}

std::unique_ptr<CppStanza> AddAction(CppStanza& stanza, const char* cls, const char* method)
{
    auto action = stanza.AddChild("action");
    if (action) {
        action->SetAttribute("class", cls);
        action->SetAttribute("method", method);
    }
    return action;
}
