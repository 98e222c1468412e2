#pragma once
// One incoming direct transfer: once the accepting tunnel connects, receives
// the offered file or folder into the target folder and reports through
// event 36.
#include "core/filetransfer/P2PFileReceiver.h"
#include "core/messaging/P2PFtRecvEvent.h"

class FileMngr;

class FileRecvOnLine : public P2PFtRecvEvent {
public:
    FileRecvOnLine(FileMngr* owner, bool isFolder, bool replace, const std::string& targetFolder);

    // The accepting tunnel's reports.
    void OnTunnel(int code, p2pfile::P2PLink* link);

private:
    friend class FileMngr;

    void run(p2pfile::P2PLink& link);
    void failed(const p2pfile::P2pNetException& error);
    void saveRow(int finished, int error);
    void report();

    FileMngr* m_owner;
    bool m_isFolder;
    bool m_replace;
    std::string m_target;
    std::string m_local; // T/L, or "" when the offered name was refused
};
