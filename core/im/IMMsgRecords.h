/*
 * Declares one record class per kind of message content, on top of the common IMDataMsg fields. A
 * record works in either direction: fill the fields and call BuildStanza, or call ParseStanza on a
 * new record and read them. The constructors fix subtype and mime, so the class must match the
 * message, which CreateMsgDataByMime sees to for the received kinds it knows.
 */
#pragma once

#include "core/im/IMDataMsg.h"

// The content records of chat messages.

class ORVANCORE_API IMTextMsgData : public IMDataMsg {
public:
    IMTextMsgData();
    std::unique_ptr<CppStanza> BuildStanza() override;
    bool ParseStanza(CppStanza* stanza) override;
    std::string body;
};

class ORVANCORE_API IMEmotionMsgData : public IMDataMsg {
public:
    IMEmotionMsgData();
    std::unique_ptr<CppStanza> BuildStanza() override;
    bool ParseStanza(CppStanza* stanza) override;
    std::string emotionName;
    std::string url;
};

class ORVANCORE_API IMUserCardData : public IMDataMsg {
public:
    IMUserCardData();
    std::unique_ptr<CppStanza> BuildStanza() override;
    bool ParseStanza(CppStanza* stanza) override;
    uint32_t uid = 0;
    std::string userName;
    std::string mobile;
    int32_t sex = 0;
    std::string signature;
    std::string url;

protected:
    IMUserCardData(int32_t subType, const char* cardKind);
    // The "file" element with the user-card attributes.
    std::unique_ptr<CppStanza> BuildCard(std::unique_ptr<CppStanza>& stanza);
    // The "file" element after the common parse; none when not to be read.
    std::unique_ptr<CppStanza> ParseCard(CppStanza* stanza, bool& ok);

private:
    // Just a pointer, not a copy: the text must outlive the record, as the string literals passed
    // by the constructors do.
    const char* m_cardKind;
};

// Writes to and reads from the same file element as the user card, so a received organisation card
// fills the inherited fields as well.
class ORVANCORE_API IMOrgCardData : public IMUserCardData {
public:
    IMOrgCardData();
    std::unique_ptr<CppStanza> BuildStanza() override;
    bool ParseStanza(CppStanza* stanza) override;
    std::string tel;
    std::string position;
    std::string email;
    bool isInvite = false;
    bool isRegister = false;
    std::string org_name;
    std::string org_info;
    std::string custom_data;
};

class ORVANCORE_API IMFileData : public IMDataMsg {
public:
    IMFileData();
    std::unique_ptr<CppStanza> BuildStanza() override;
    bool ParseStanza(CppStanza* stanza) override;
    // BuildStanza sends the name, id, hash, size and expiry from it, not the file's content.
    file_t file;
};

class ORVANCORE_API IMImageData : public IMDataMsg {
public:
    IMImageData();
    std::unique_ptr<CppStanza> BuildStanza() override;
    bool ParseStanza(CppStanza* stanza) override;
    std::string fileName;
    // When building, it may carry a query whose last value is sent as the thumbnail size; the
    // receiver gets the path without the query.
    std::string url;
    int32_t size = 0;
    int32_t isOriginal = 0;
};

class ORVANCORE_API IMAudioData : public IMDataMsg {
public:
    IMAudioData();
    std::unique_ptr<CppStanza> BuildStanza() override;
    bool ParseStanza(CppStanza* stanza) override;
    std::string fileName;
    std::string url;
    int32_t size = 0;
    int32_t duration = 0;
};

class ORVANCORE_API IMHtmlMsgData : public IMDataMsg {
public:
    IMHtmlMsgData();
    std::unique_ptr<CppStanza> BuildStanza() override;
    bool ParseStanza(CppStanza* stanza) override;
    std::string title;
    // Sent as the text of the "file" child; the "body" child carries a fixed notice instead.
    std::string file;
    uint32_t forwardSource = 0; // user id; 0 when not forwarded
    std::string forwardName;
};

// Tells the user's other clients that a peer-to-peer transfer finished here.
class ORVANCORE_API IMP2PFTDoneSyncData : public IMDataMsg {
public:
    IMP2PFTDoneSyncData();
    std::unique_ptr<CppStanza> BuildStanza() override;
    bool ParseStanza(CppStanza* stanza) override;
    std::string folderName;
    int64_t folderSize = 0;
    std::string fileName;
    int64_t fileSize = 0;
    // Separate from the inherited senderName, which this record's ParseStanza does not fill.
    std::string syncSenderName;
    std::string body;
};

class ORVANCORE_API IMReminderMsgData : public IMDataMsg {
public:
    IMReminderMsgData();
    std::unique_ptr<CppStanza> BuildStanza() override;
    bool ParseStanza(CppStanza* stanza) override;
    std::string body;
};
