/*
 * Builds the session's own state records, whose BuildStanza gives null, and takes the server's
 * time out of a login reply.
 */
#include "core/im/IMSysRecords.h"

#include "core/im/CppStanza.h"
#include "core/im/StanzaText.h"

IMDataSys::IMDataSys(int32_t subType) : IMData(IMDATA_SYS, subType) {}

IMDataSys::~IMDataSys() = default;

IMConnectData::IMConnectData() : IMDataSys(0) {}

IMConnectData::IMConnectData(int32_t code, const std::string& text, bool timedOut)
    : IMDataSys(0), timedOut(timedOut)
{
    // These two fields belong to IMData, so they are assigned here and cannot stand in the
    // initializer list.
    errorCode = code;
    errorText = text;
}

std::unique_ptr<CppStanza> IMConnectData::BuildStanza()
{
    return nullptr;
}

bool IMConnectData::ParseStanza(CppStanza*)
{
    return true;
}

IMAuthData::IMAuthData() : IMDataSys(1) {}

std::unique_ptr<CppStanza> IMAuthData::BuildStanza()
{
    return nullptr;
}

bool IMAuthData::ParseStanza(CppStanza* stanza)
{
    if (!IMData::ParseStanza(stanza))
        return false;
    // A refused login still counts as parsed; date stays as it was.
    if (errorCode != 0)
        return true;
    if (auto node = stanza->GetChildByPath("action/date"))
        date = StringToUInt64(node->GetText());
    return true;
}
