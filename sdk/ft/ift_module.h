#pragma once

#include "sdk/core/manager/imodule.h"
#include "sdk/core/sdk_export.h"

namespace ov {
namespace ft {

class FileTransfer;
class FileTransferEventHandler;

// The offline file-transfer module ("ft"): the file server and proxy, the
// transfers that exist (by transaction id), transaction ids, file digests and
// the transfer database. Texts are NUL-terminated UTF-8.
class OVSDK_API IFTModule : public IModule {
public:
    IFTModule();
    IFTModule(const IFTModule& other);
    IFTModule& operator=(const IFTModule& other);
    ~IFTModule() override;

    virtual void set_server(const char* host, int port) = 0;
    // Enables the proxy: type 4 (SOCKS4) stays, any other becomes 5. An empty
    // host or a port below 1 is no proxy.
    virtual void set_proxy(const char* host, int port, int type, const char* user, const char* password) = 0;
    // Opens the transfer database there; a failure is only logged.
    virtual void open_db(const char* path) = 0;
    // Drops and creates the database's tables.
    virtual void create_tables() = 0;
    virtual void lock_db() = 0;
    virtual void unlock_db() = 0;
    // 32 upper-case hexadecimal digits into buffer (at least 33 bytes, else
    // "" and the buffer untouched).
    virtual const char* create_transid(char* buffer, unsigned length) = 0;
    // The file's MD5 as 32 upper-case hexadecimal digits into buffer (33
    // bytes); left as it was for a short buffer, a missing or empty file.
    virtual char* file_md5(const char* path, char* buffer, unsigned length) = 0;
    // New transfers (use count 0: the caller takes the first reference); null
    // while no server is set.
    virtual FileTransfer* create_upload(const char* path, FileTransferEventHandler* handler) = 0;
    // The swap file beside path carries the tag.
    virtual FileTransfer* create_download(const char* transid, const char* path, const char* tag,
                                          FileTransferEventHandler* handler) = 0;
    virtual FileTransfer* create_download_ex(const char* transid, const char* path,
                                             FileTransferEventHandler* handler) = 0;
    // Stops the first transfer with that transaction id: 0, or -1 for none.
    virtual int stop(const char* transid) = 0;
    virtual int stop_all() = 0;
    virtual bool has_transfer(const char* transid) = 0;
    // Deletes the transaction's recorded file and its record.
    virtual void delete_by_transid(const char* transid) = 0;
    // Deletes the file and the records of content held there.
    virtual void delete_file(const char* path) = 0;
};

} // namespace ft
} // namespace ov
