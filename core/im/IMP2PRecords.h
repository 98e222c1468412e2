#pragma once

#include "core/im/IMData.h"
#include "core/im/P2PChannel.h"

#include <string>

// Peer-to-peer file request records (category 19000).

class ORVANCORE_API IMDataP2P : public IMData {
public:
    explicit IMDataP2P(int32_t subType);
    ~IMDataP2P() override;
    std::string peerJid;  // not sent
    std::string peerName; // not sent
    int64_t time = 0;     // not sent

protected:
    // A "p2p" message to the peer with its "p2ptunnel" action.
    std::unique_ptr<CppStanza> BuildP2P(const char* method, std::unique_ptr<CppStanza>& action);
};

// Offer of a file or folder with the sender's addresses.
class ORVANCORE_API IMP2PFTAskData : public IMDataP2P {
public:
    IMP2PFTAskData();
    std::unique_ptr<CppStanza> BuildStanza() override;
    bool ParseStanza(CppStanza* stanza) override;
    std::string transId;
    int32_t isFolder = 0;
    std::string fileId;
    std::string fileName;
    int64_t size = 0;
    int64_t expires = -1;
    Orvan::stP2PChannel channel;
};

// Acceptance, refusal or cancellation of an offer.
class ORVANCORE_API IMP2PFTAnswerData : public IMDataP2P {
public:
    IMP2PFTAnswerData();
    std::unique_ptr<CppStanza> BuildStanza() override;
    bool ParseStanza(CppStanza* stanza) override;
    std::string messageId;
    std::string transId;
    int32_t errorType = 0; // -100 when this side cancels
    int32_t accept = 0;
    std::string sendRecv;
};

// A new ask or answer for a "p2ptunnel" action; else none.
ORVANCORE_API IMData* CreateP2PDataFromMessage(CppStanza* stanza);
