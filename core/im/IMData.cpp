#include "core/im/IMData.h"

#include "common/util/OHelperId.h"
#include "core/im/CppStanza.h"
#include "core/im/IMClient.h"
#include "core/im/StanzaText.h"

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
    if (!stanza)
        return nullptr;
    if (id.empty())
        id = OHelper::NewGuidString();
    stanza->SetId(id);
    return stanza;
}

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
    auto stanza = IMData::BuildStanza();
    if (!stanza)
        return nullptr;
    if (!toJid.empty())
        stanza->SetTo(toJid);
    if (!stanzaType.empty())
        stanza->SetType(stanzaType);
    return stanza;
}

bool IMData::IsMessagePayload(const CppStanza* stanza) const
{
    return errorCode == 0 && stanza && stanza->IsMessage();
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
