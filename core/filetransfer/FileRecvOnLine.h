#pragma once
// One incoming direct transfer: once the accepting tunnel connects, receives
// the offered file or folder into the target folder and reports through
// event 36.
#include "core/filetransfer/P2PFileReceiver.h"
#include "core/messaging/P2PFtRecvEvent.h"

#include <functional>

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
    // Progress while the transfer has not ended.
    void report();
    void notify();
    // Records the outcome unless the transfer has one already.
    bool end(const std::function<void()>& record);
    // T/L: the received file or folder here (T when the offered name is refused).
    std::string localPath() const;

    FileMngr* m_owner;
    bool m_isFolder;
    bool m_replace;
    std::string m_target;
};
