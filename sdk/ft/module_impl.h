#pragma once

#include "networking/server_options/server_options.h"
#include "sdk/ft/ift_module.h"

#include <cstddef>
#include <map>
#include <mutex>

namespace ov {

class SdkDatabase;

namespace ft {

class FileTransferImpl;

class ModuleImpl : public IFTModule {
public:
    // The one module object, made while the library loads; never destroyed.
    static ModuleImpl* instance();
    // The transfer database, one for the process; its mutex is the database lock.
    static SdkDatabase& database();

    int version() const override { return 5; }
    int min_version() const override { return 5; }

    void set_server(const char* host, int port) override;
    void set_proxy(const char* host, int port, int type, const char* user, const char* password) override;
    void open_db(const char* path) override;
    void create_tables() override;
    void lock_db() override;
    void unlock_db() override;
    const char* create_transid(char* buffer, unsigned length) override;
    char* file_md5(const char* path, char* buffer, unsigned length) override;
    FileTransfer* create_upload(const char* path, FileTransferEventHandler* handler) override;
    FileTransfer* create_download(const char* transid, const char* path, const char* tag,
                                  FileTransferEventHandler* handler) override;
    FileTransfer* create_download_ex(const char* transid, const char* path,
                                     FileTransferEventHandler* handler) override;
    int stop(const char* transid) override;
    int stop_all() override;
    bool has_transfer(const char* transid) override;
    void delete_by_transid(const char* transid) override;
    void delete_file(const char* path) override;

    // The end of a transfer's run.
    void unregister_transfer(FileTransfer* transfer);

    // The longest file-server reply body, as received and as inflated, for
    // the transfers created from now on.
    static constexpr std::size_t kDefaultMaxReply = std::size_t(4) << 20;
    void set_max_reply(std::size_t bytes);

private:
    // Configures and registers a new transfer; under the table lock.
    FileTransfer* enroll(FileTransferImpl* transfer, const char* transid, const char* path);
    bool has_server() const;

    std::map<FileTransfer*, int> m_transfers;
    std::mutex m_tableLock;
    kqwf::ProxyInfo m_proxy;
    kqwf::ServerAddress m_server;
    std::size_t m_maxReply = kDefaultMaxReply;
};

} // namespace ft
} // namespace ov
