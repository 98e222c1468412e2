#pragma once

#include <QString>

#include <string>

// The file roads of a conversation window that the file objects of its view
// use to send a file again: offline through the file server, or directly to
// the peer. Each answers whether the window sent; a window without the road
// sends nothing and answers false.
class ChatFileSends {
public:
    virtual ~ChatFileSends() = default;

    // Sends the file offline; with isSwitchOffLine the direct transfer of
    // message msgid is replaced by it.
    virtual bool sendFile(QString file, std::string msgid, bool isSwitchOffLine)
    {
        (void)file;
        (void)msgid;
        (void)isSwitchOffLine;
        return false;
    }
    // Offers the file or folder to the peer; with resend it replaces the
    // earlier offer of message msgId.
    virtual bool sendP2PFile(QString file, std::string msgId, bool resend)
    {
        (void)file;
        (void)msgId;
        (void)resend;
        return false;
    }
    virtual bool sendP2PFolder(QString folder, std::string msgId, bool resend)
    {
        (void)folder;
        (void)msgId;
        (void)resend;
        return false;
    }
};
