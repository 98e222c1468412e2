#pragma once

#include "core/im/IMData.h"

#include <cstdint>
#include <string>
#include <vector>

// Common record of the chat messages of every room kind (category 15000).
class ORVANCORE_API IMDataMsg : public IMData {
public:
    explicit IMDataMsg(int32_t subType);
    std::unique_ptr<CppStanza> BuildStanza() override;
    // False when the base parse fails or the type is "ack".
    bool ParseStanza(CppStanza* stanza) override;

    bool echo = false;
    std::string mime;
    std::string sender;
    std::string senderName;
    uint32_t groupId = 0;
    std::string groupName;
    std::vector<uint32_t> atUids;
    std::vector<std::string> atNames;
    std::vector<uint32_t> massUids;
    std::vector<std::string> massNames;
    uint64_t timestamp = 0;

protected:
    // The common stanza with a "file" element of that kind; file stays none
    // when no stanza is built.
    std::unique_ptr<CppStanza> BuildWithFile(const char* fileKind, std::unique_ptr<CppStanza>& file);
    // The common parse; file gets the "file" child when the content is to be read.
    bool ParseWithFile(CppStanza* stanza, std::unique_ptr<CppStanza>& file);
};

// A new, unparsed record of the class the "mime" attribute names; none for
// kinds without a record.
ORVANCORE_API IMData* CreateMsgDataByMime(CppStanza* stanza);
// "mime-type" of the "file" child; empty when either is missing.
ORVANCORE_API std::string FileMimeType(const CppStanza* stanza);

// Mention list: [{"uid": "<id>", "name": ...}, ...], styled; null when empty.
ORVANCORE_API std::string BuildAtListJson(const std::vector<uint32_t>& uids,
                                          const std::vector<std::string>& names);
ORVANCORE_API void ParseAtListJson(const std::string& json, std::vector<uint32_t>& uids,
                                   std::vector<std::string>& names);
// Mass-message recipients: {"includembr": [...]} with the same items.
ORVANCORE_API std::string BuildIncludeJson(const std::vector<uint32_t>& uids,
                                           const std::vector<std::string>& names);
// Takes ids written as unsigned numbers or as decimal strings.
ORVANCORE_API void ParseIncludeJson(const std::string& json, std::vector<uint32_t>& uids,
                                    std::vector<std::string>& names);
