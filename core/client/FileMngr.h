#pragma once

#include "core/client/BusinessMngr.h"

#include <cstdint>
#include <mutex>
#include <string>

namespace ov {
class IManager;
namespace ft {
class IFTModule;
}
} // namespace ov

// The file-transfer manager as far as the client and the login need it: the
// account's transfer database folder and the servers of the login allocation.
// The transfers themselves belong to the file-transfer module.
class ORVANCORE_API FileMngr : public BusinessMngr {
public:
    explicit FileMngr(OrvanClient* client);
    ~FileMngr() override;

    // Creates "Drop/db" under the account's folder; the transfer database is "ft.db" there.
    void initFtdb();
    void setFileServer(const std::string& host, uint16_t port);
    void setStunServer(const std::string& host, uint16_t port);

    std::string FtdbPath() const;
    std::string FileServerHost() const;
    uint16_t FileServerPort() const;
    std::string StunServerHost() const;
    uint16_t StunServerPort() const;

private:
    ov::IManager* m_sdk = nullptr;
    ov::ft::IFTModule* m_module = nullptr;
    mutable std::mutex m_mutex;
    std::string m_ftdbPath;
    std::string m_fileHost;
    uint16_t m_filePort = 0;
    std::string m_stunHost;
    uint16_t m_stunPort = 0;
};
