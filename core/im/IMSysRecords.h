#pragma once

#include "core/im/IMData.h"

// System records of the session (category 10000): connection and login state.
// They are posted by the session and never sent.

class ORVANCORE_API IMDataSys : public IMData {
public:
    explicit IMDataSys(int32_t subType);
    ~IMDataSys() override;
};

// A lost or refused connection; the error code and text carry the cause.
class ORVANCORE_API IMConnectData : public IMDataSys {
public:
    IMConnectData();
    IMConnectData(int32_t code, const std::string& text, bool timedOut);
    std::unique_ptr<CppStanza> BuildStanza() override;
    bool ParseStanza(CppStanza* stanza) override;
    bool connected = false;
    bool timedOut = false;
};

// The result of the login; the server's time from its reply.
class ORVANCORE_API IMAuthData : public IMDataSys {
public:
    IMAuthData();
    std::unique_ptr<CppStanza> BuildStanza() override;
    bool ParseStanza(CppStanza* stanza) override;
    uint64_t date = 0;
    bool timedOut = false;
};
