#pragma once
// One outgoing direct transfer: sends the offer once the tunnel knows its
// endpoints, then runs the sending side and reports through event 35.
#include "core/filetransfer/P2PFileSender.h"
#include "core/filetransfer/P2PTunnels.h"
#include "core/messaging/P2PFtSendEvent.h"

#include "common/util/FsFileInfo.h"

#include <functional>
#include <memory>

class FileMngr;
class IMP2PFTAskData;

class FileSendOnLine : public P2PFtSendEvent {
public:
    FileSendOnLine(FileMngr* owner, IMP2PFTAskData* ask, bool isFolder, int fileId);
    ~FileSendOnLine() override;

    OHelper::fs::stcFileInfo fileInfo;

    // The launching tunnel's reports.
    void OnTunnel(int code, const P2PEndpoint& relay, const P2PEndpoint& wan, const P2PEndpoint& lan,
                  p2pfile::P2PLink* link);

private:
    friend class FileMngr;

    void prepareOffer(const P2PEndpoint& relay, const P2PEndpoint& wan, const P2PEndpoint& lan);
    void scanFolder();
    void run(p2pfile::P2PLink& link);
    void failed(const p2pfile::P2pNetException& error);
    void saveRow(int finished, int error);
    void sendDoneSync();
    // Progress while the transfer has not ended.
    void report();
    void notify();
    // Records the outcome unless the transfer has one already.
    bool end(const std::function<void()>& record);
    std::string rowName() const;

    FileMngr* m_owner;
    std::unique_ptr<IMP2PFTAskData> m_ask;
    bool m_isFolder;
    int m_fileId;
    std::vector<p2pfile::P2PSendFile> m_files;
    std::vector<p2pfile::P2PFolderEntry> m_folders;
};
