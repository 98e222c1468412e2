#pragma once

#include "core/client/BusinessMngr.h"
#include "core/db/msgdb/MsgRecords.h"
#include "core/im/IMData.h"
#include "core/im/P2PChannel.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <utility>
#include <vector>

namespace ov {
class ILOG;
class IManager;
namespace ft {
class IFTModule;
}
} // namespace ov
class FileEvent;
class FileEventOffline;
class IMFileData;

// One conversation an uploaded file is forwarded to: the caller sets the room
// and its type; forwardFile fills in the new message, its time, the file
// stanza sent and the file row the message refers to.
struct ForwardInfo {
    std::string roomId;
    std::string text; // not read
    int roomType = 0; // Orvan::ROOM_TYPE
    std::string msgId;
    int64_t time = 0;
    std::string stanza;
    int fileId = 0;
};
class IMData;
class IMP2PFTAskData;
class P2PFtRecvEvent;
class P2PFtSendEvent;
class FileRecvOnLine;
class FileSendOnLine;
class P2PTunnels;
struct P2PEndpoint;
namespace p2pfile {
class P2PLink;
class P2PLinkWatch;
} // namespace p2pfile
namespace OHelper {
namespace fs {
struct stcFileInfo;
}
} // namespace OHelper

// The file-transfer manager: the account's transfer database folder, the
// servers of the login allocation, the file rows of offline files and their
// uploads and downloads, which belong to the file-transfer module.
class ORVANCORE_API FileMngr : public BusinessMngr {
public:
    explicit FileMngr(OrvanClient* client);
    ~FileMngr() override;

    // Creates "Drop/db" under the account's folder; the transfer database is "ft.db" there.
    void initFtdb();
    void setFileServer(const std::string& host, uint16_t port);
    void setStunServer(const std::string& host, uint16_t port);
    // The proxy that offline transfers go through, for the transfer module
    // at once and with every file server; an empty host or port 0 is none.
    void setProxyInfo(int16_t type, const std::string& host, uint16_t port, const std::string& user,
                      const std::string& password);
    // The SDK manager's log, or null without SDK manager.
    ov::ILOG* GetSDKLog();

    // Offline files (texts UTF-8). Each transfer reports through file events.
    // A chat file: records the file, hands the row id to storeMessage, then
    // uploads the file under a new transfer id and sends the stanza (taken)
    // as its file message once the upload completes; nothing reports on the
    // upload before the message is stored. When storeMessage returns false
    // nothing is uploaded and the stanza is dropped. The file row's id; -1
    // without transfer module, -2 when refused (no stanza, message id or
    // path); storeMessage is not called and the stanza stays the caller's then.
    using MessageStore = std::function<bool(int fileId)>;
    int sendOfflineFile(IMFileData* stanza, const std::string& roomId, const std::string& path,
                        const MessageStore& storeMessage);
    // The file an incoming file message announces gets a row of its own (not
    // downloaded yet); its id, or -1 when the file part is refused.
    int notifyFileManager(const IMData::file_t& file, const std::string& msgId);
    // An upload without a file message: records the file under a new transfer
    // id and starts the upload; the file row's id.
    int pureSendFile(const std::string& path, std::string serviceType);
    // Downloads a recorded file into targetPath, which becomes the row's path
    // and name; with pathIsFinal an existing file there is replaced once the
    // new one is complete (else the new one takes a dated name beside it).
    // 0, or -1 for a negative id.
    int recvOfflineFile(int fileId, const std::string& targetPath, bool pathIsFinal, std::string serviceType);
    // Downloads the file of the chat file message (kind 5) into targetPath,
    // which becomes the row's path and, when it has a last component, its
    // name; with replace an existing file there is replaced once the new one
    // is complete. roomId is not read. 0, or -1 when refused (empty id or path, no file message).
    int recvOfflineFile(const std::string& msgId, const std::string& roomId, const std::string& targetPath,
                        bool replace);
    // Uploads the file of an own chat file message again under a new transfer
    // id; the row keeps its id and path and takes the file's size now. 0, or
    // -1 when refused (empty id, no file message, no message to rebuild).
    int continueSendOfflineFile(const std::string& msgId);
    // Sends an uploaded file to further rooms without uploading it again: the
    // file of a stored file message, or a file row. Each target gets a file
    // message referring to the same row. 0, or 2 (nothing sent) when there is
    // no such file message or row or its local file is gone. The first text
    // is not read.
    int forwardFile(std::string serviceDomain, const std::string& msgId, std::vector<ForwardInfo>& targets);
    int forwardFile(std::string serviceDomain, int fileId, std::vector<ForwardInfo>& targets);
    // The row named by the message's text; a default record (id 0) when the
    // message is unknown.
    Orvan::FileInfo GetFileData(const std::string& msgId);
    // Stops the transfer; it then reports 13 (upload) or 23 (download).
    void stop(std::string transId);
    // Stops every offline transfer (sign-out).
    void stopAll();
    // The program's end: cancels every direct transfer, stops the offline
    // ones and waits until none reports any more.
    void endAll();
    // -1 when the existing file is held by another handle, else 0.
    int IsFileUsing(std::string path);
    // The row, or a default record (id 0) when there is none; by id or by
    // the id as decimal text (a file message's text).
    Orvan::FileInfo getFileInfo(int fileId);
    Orvan::FileInfo getFileInfo(const std::string& fileId);
    Orvan::FileInfo getFileInfoByTransid(const std::string& transId);
    // Hands the event to the client, which owns it from then on.
    void Notify(FileEvent* event);
    void Notify(P2PFtSendEvent* event);
    void Notify(P2PFtRecvEvent* event);

    // Direct (peer-to-peer) transfers; they report as P2PFtSendEvent and
    // P2PFtRecvEvent. Accepts an offer into targetFolder (the leaf of name,
    // the offerer's path, is written there). 0, or -1 for an empty message id
    // or file path.
    int recvOnlineFile(const std::string& msgId, const std::string& roomId, const std::string& targetFolder,
                       const std::string& filePath, bool isFolder, std::string name, std::string transId,
                       uint64_t size, const Orvan::stP2PChannel& channel, bool replace);
    // Offers a file or folder to roomId's peer: writes its file row (status
    // 11) and starts the transfer's thread, which sends ask once the tunnel
    // knows its endpoints; the row id.
    int sendOnlineP2PFile(IMP2PFTAskData* ask, const std::string& roomId, const std::string& msgId,
                          const std::string& localPath, const OHelper::fs::stcFileInfo& fileInfo);
    int sendOnlineP2PFolder(IMP2PFTAskData* ask, const std::string& roomId, const std::string& msgId,
                            const std::string& localPath);
    // Thread procedures of one transfer (a FileSendOnLine or FileRecvOnLine); 0.
    static unsigned long ThreadP2PSendProc(void* param);
    static unsigned long ThreadP2PRecvProc(void* param);
    // Where direct transfers get their tunnels (the SDK's until set);
    // without any they end as a failed local network set-up (-104).
    void SetP2PTunnels(std::shared_ptr<P2PTunnels> tunnels);
    // The address-discovery server used when the login gave none (port 3478 when 0).
    void setBuiltInStunServer(const std::string& host, uint16_t port);
    // Cancels a direct transfer; an empty transId names the message's
    // transfer, if it has one. While its tunnel is being created, or without
    // any transfer (an offer refused), the peer is answered and the own side
    // ends as cancelled (-108); while it runs, its state becomes 2 so that
    // the protocol sends its cancel step, and a link still busy half a
    // second later is shut down (a peer that stopped answering). A cancel
    // is final.
    void CancelOnLine(const std::string& transId, const std::string& msgId, bool isSender,
                      const std::string& roomId);
    // Cancels every direct transfer as the user would (a running one's link
    // is shut down if it is still busy after the grace) and waits until
    // their threads have ended (sign-out, account switch, destruction);
    // nothing of them is recorded or reported afterwards.
    void cancelAllOnline();
    // The peer answered the transfer of the message: true when that is its
    // outcome to record (it then ends here without recording or answering
    // anything), false when the transfer had ended already.
    bool P2PPeerAnswered(const std::string& msgId, bool isSender);
    // An offer from a peer (on the IM thread): records its file row (status
    // 0) and keeps its channel and folder flag under the row's id; the id,
    // or -1 for an offer without name or file id or without a store.
    int P2PnotifyFileManager(const IMP2PFTAskData* ask, const std::string& msgId);
    // The peer's addresses and the folder flag of an offer's row; empty and
    // 0 for a row that no offer recorded.
    Orvan::stP2PChannel GetP2pCh(int fileId);
    int GetP2pIsfolder(int fileId);
    // States of direct transfers: 0 tunnel being created, 1 running, 2
    // cancelled; an unknown id reads 2, and a cancelled one stays 2.
    void SetP2pState(const std::string& transId, int state);
    int GetP2pState(const std::string& transId);
    void DelP2pState(const std::string& transId);
    // Where answers to peers go; false when not taken (the data is then
    // freed). The default hands them to the IM session when it is connected.
    using IMSender = std::function<bool(IMData* data, int timeoutMs)>;
    void SetIMSender(IMSender sender);

    std::string FtdbPath() const;
    std::string FileServerHost() const;
    uint16_t FileServerPort() const;
    std::string StunServerHost() const;
    uint16_t StunServerPort() const;

private:
    friend class FileEventOffline;
    friend class FileRecvOnLine;
    friend class FileSendOnLine;

    // One direct transfer of this side, from its start to its end.
    struct DirectTransfer {
        int state = 0;
        std::string msgId;
        std::string roomId;
        bool ended = false; // its outcome is recorded
    };
    using DirectKey = std::pair<std::string, bool>; // transfer id, sender side

    // Records the outgoing transfer's row and starts its thread; the row id, or -1.
    int startSend(FileSendOnLine* send, const std::string& roomId, const std::string& msgId,
                  const std::string& localPath);
    // A new transfer id: the tunnels' own, or 16 random hexadecimal characters.
    std::string newDirectTransId();
    // Enters a transfer in state 0 before its thread starts.
    void registerDirect(const std::string& transId, bool isSender, const std::string& msgId,
                        const std::string& roomId);
    // Moves a transfer on to state 0 or 1; false when it was cancelled.
    bool advanceDirect(const std::string& transId, bool isSender, int state);
    bool directCancelled(const std::string& transId, bool isSender);
    // The id of the message's transfer that has not ended, or ""; anyEnded
    // tells whether one of the message ended.
    std::string directOfMsg(const std::string& msgId, bool isSender, bool* anyEnded = nullptr);
    // Runs record while the transfer has no outcome; with ends, record is
    // its outcome. Outcomes and the writes of transfers are serialised, so
    // none is written after cancelAllOnline. False when it had ended.
    bool recordDirect(const std::string& transId, bool isSender, bool ends,
                      const std::function<void()>& record);
    void startDirectThread(std::function<void()> run);
    // Runs a transfer's protocol on its connected link, which cancels and
    // the peer's answer reach while it runs.
    void runDirect(const std::string& transId, bool isSender, p2pfile::P2PLink& link,
                   const std::function<void()>& protocol);
    // What receives of an earlier run left under temporary names goes.
    void removeLeftPartials();
    P2PEndpoint stunEndpoint();
    std::shared_ptr<P2PTunnels> p2pTunnels();

    std::string CreateTransid();
    int checkSendOfflineFileParam(const IMFileData* stanza, const std::string& roomId,
                                  const std::string& path);
    int dealOfflineFile(const IMData::file_t& file, const std::string& msgId);
    int checkIMFileInfo(const IMData::file_t& file, const std::string& msgId);
    // The handler of a transfer of the file row, before it has a status.
    FileEventOffline* transferEvent(const Orvan::FileInfo& info, int mode,
                                    std::unique_ptr<IMFileData> stanza);
    // Transfers running: the manager outlives the transfers that report to it.
    void transferBegins();
    void transferEnds();
    Orvan::FileInfo readFile(int fileId);
    void saveFile(Orvan::FileInfo& info);
    // Starts the event's transfer in the module (a download's swap file
    // carries the tag), or ends it as failed.
    void startTransfer(FileEventOffline* event, const std::string& serviceType, const std::string& tag = "");
    void deliver(OrvanEvent* event);
    // The stored proxy to the transfer module, or no proxy.
    void applyProxy();
    int checkRecvOfflineFileParam(const std::string& msgId, const std::string& targetPath);
    int checkContinueSend(const std::string& msgId);
    int checkRecvOnlineFileParam(const std::string& msgId, const std::string& filePath);
    int P2PdealOfflineFile(const IMP2PFTAskData* ask, const std::string& msgId);
    int P2PcheckIMFileInfo(const IMP2PFTAskData* ask, const std::string& msgId);
    void StoreP2pInitInfo(int fileId, const IMP2PFTAskData* ask);
    // Answers the peer's offer: not accepted, with the error type.
    void sendP2PAnswer(const std::string& roomId, const std::string& msgId, const std::string& transId,
                       int errorType, bool isSender);
    // The own side of a direct transfer ends cancelled: its event and file row.
    void endCancelled(const std::string& transId, const std::string& msgId, bool isSender,
                      const std::string& roomId);
    int forwardRow(int fileId, std::vector<ForwardInfo>& targets);
    // Hands the data to the installed sender, else to the IM session while it
    // is connected, with the messaging manager taking the reply.
    void sendToIM(IMData* data, int timeoutMs);
    // The own file message whose upload failed ends failed.
    void failFileMessage(const std::string& to, const std::string& msgId);
    // The file row of the message takes the status and error.
    void markFileOfMsg(const std::string& msgId, int status, int error);

    ov::IManager* m_sdk = nullptr;
    ov::ft::IFTModule* m_module = nullptr;
    mutable std::mutex m_mutex;
    std::string m_ftdbPath;
    std::string m_fileHost;
    uint16_t m_filePort = 0;
    std::string m_stunHost;
    uint16_t m_stunPort = 0;
    int16_t m_proxyType = 0;
    std::string m_proxyHost;
    uint16_t m_proxyPort = 0;
    std::string m_proxyUser;
    std::string m_proxyPassword;
    std::shared_mutex m_p2pMutex;
    std::map<DirectKey, DirectTransfer> m_direct;
    std::recursive_mutex m_recordMutex; // an event sink may cancel from inside a report
    int m_directThreads = 0;            // under m_liveMutex
    // The links of running transfers.
    std::mutex m_linkMutex;
    std::map<DirectKey, p2pfile::P2PLinkWatch*> m_links;
    // Offers' row id to (folder flag, channel); written on the IM thread.
    std::mutex m_channelMutex;
    std::map<int, std::pair<int, Orvan::stP2PChannel>> m_p2pChannels;
    IMSender m_imSender;
    std::shared_ptr<P2PTunnels> m_p2pTunnels;
    std::string m_builtInStunHost;
    uint16_t m_builtInStunPort = 0;
    std::mutex m_liveMutex;
    std::condition_variable m_liveChanged;
    int m_liveTransfers = 0;
};
