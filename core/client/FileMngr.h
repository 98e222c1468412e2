#pragma once

#include "core/client/BusinessMngr.h"
#include "core/db/msgdb/MsgRecords.h"

#include <cstdint>
#include <mutex>
#include <string>

namespace ov {
class IManager;
namespace ft {
class IFTModule;
}
} // namespace ov
class FileEvent;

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

    // Offline files (texts UTF-8). Each transfer reports through file events.
    // An upload without a file message: records the file under a new transfer
    // id and starts the upload; the file row's id.
    int pureSendFile(const std::string& path, std::string serviceType);
    // Downloads a recorded file into targetPath, which becomes the row's path
    // and name; with pathIsFinal an existing file there is removed first.
    // 0, or -1 for a negative id.
    int recvOfflineFile(int fileId, const std::string& targetPath, bool pathIsFinal, std::string serviceType);
    // Stops the transfer; it then reports 13 (upload) or 23 (download).
    void stop(std::string transId);
    // -1 when the existing file is held by another handle, else 0.
    int IsFileUsing(std::string path);
    // The row, or a default record (id 0) when there is none.
    Orvan::FileInfo getFileInfo(int fileId);
    Orvan::FileInfo getFileInfoByTransid(const std::string& transId);
    // Hands the event to the client, which owns it from then on.
    void Notify(FileEvent* event);

    std::string FtdbPath() const;
    std::string FileServerHost() const;
    uint16_t FileServerPort() const;
    std::string StunServerHost() const;
    uint16_t StunServerPort() const;

private:
    std::string CreateTransid();
    Orvan::FileInfo readFile(int fileId);
    void saveFile(Orvan::FileInfo& info);
    // Starts the event's transfer in the module, or ends it as failed.
    void startTransfer(FileEvent* event, const std::string& serviceType);

    ov::IManager* m_sdk = nullptr;
    ov::ft::IFTModule* m_module = nullptr;
    mutable std::mutex m_mutex;
    std::string m_ftdbPath;
    std::string m_fileHost;
    uint16_t m_filePort = 0;
    std::string m_stunHost;
    uint16_t m_stunPort = 0;
};
