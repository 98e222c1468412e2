#pragma once

#include "base/shared/shared_object.h"
#include "sdk/core/sdk_export.h"

#include <cstdint>
#include <string>

namespace ov {
namespace ft {

class FileTransfer;

// The caller's side of a transfer: told of every state change and of every
// chunk, on the transfer's own thread. Owned by the caller.
class OVSDK_API FileTransferEventHandler {
public:
    virtual ~FileTransferEventHandler();
    virtual void on_transfer_event(FileTransfer* transfer) = 0;
};

// A transfer's states in the order of a run. Cancel ends every failure and
// stop, with the error code set; done is always the last event.
enum TransferState {
    kStateNone = 0,
    kStateInitializing = 1,
    kStateInitialized = 2,
    kStateConnecting = 3,
    kStateConnected = 4,
    kStateQuerying = 5,
    kStateQueryed = 6,
    kStateTransfering = 7,
    kStateCompleted = 8,
    kStateCancel = 9,
    kStateDone = 10
};

// One upload of a local file to the file server, or one download from it, with
// resume. Reference counted: the creator hands it out with a count of 0.
class OVSDK_API FileTransfer : public kqwf::ISharedObject {
public:
    virtual int user_value() = 0;
    virtual int set_user_value(int value) = 0;
    virtual int set_user_value2(int value) = 0;
    virtual int user_value2() = 0;
    virtual const char* user_text() = 0;
    // A length of 0 takes the text up to its NUL.
    virtual void set_user_text(const char* text, unsigned length) = 0;
    virtual void set_server(const char* host, int port) = 0;
    virtual void set_proxy(const char* host, int port, int type, const char* user, const char* password) = 0;
    virtual const char* server_host() = 0;
    virtual int server_port() = 0;
    virtual void set_user(uint32_t uid, const char* token) = 0;
    virtual uint32_t uid() = 0;
    virtual const char* token() = 0;
    virtual const char* limit_type() = 0;
    virtual void set_limit_type(const char* type) = 0;
    virtual int resource_port() = 0;
    virtual const char* resource_host() = 0;
    virtual const char* expire_date() = 0;
    virtual const char* local_path() = 0;
    // Also takes the path's last component as the file name.
    virtual void set_local_path(const char* path) = 0;
    virtual const char* filename() = 0;
    virtual uint64_t filesize() = 0;
    virtual const char* hashvalue() = 0;
    // An upload with a hash value set does not compute one.
    virtual void set_hashvalue(const char* hash) = 0;
    virtual void set_transid(const char* transid) = 0;
    virtual const char* transid() = 0;
    // "http://<host>:<port>/transid/<transid>", fixed when first asked.
    virtual const char* url() = 0;
    virtual int64_t start_time() = 0;
    virtual uint64_t transferred() = 0;
    virtual uint64_t run_bytes() = 0;
    virtual uint64_t remaining() = 0;
    virtual double progress() = 0;
    virtual int percent() = 0;
    // Bytes of this run per second (elapsed seconds + 1).
    virtual double speed() = 0;
    virtual int error_code() = 0;
    virtual const char* error_message() = 0;
    virtual bool is_upload() = 0;
    virtual bool is_download() = 0;
    virtual int state() = 0;
    virtual const char* state_name() = 0;
    virtual bool is_initialized() = 0;
    virtual bool is_connecting() = 0;
    virtual bool is_connected() = 0;
    virtual bool is_queryed() = 0;
    virtual bool is_transfering() = 0;
    virtual bool is_cancel() = 0;
    virtual bool is_completed() = 0;
    virtual bool is_done() = 0;
    // Asynchronous: runs on a thread of its own and returns 0 at once; else
    // runs here and returns the run's result (0, or -1 on failure). A transfer
    // runs once; a second start returns -1.
    virtual int start(bool async) = 0;
    // From any thread: the run ends with OV_ERR_FT_STOPPED at its next step.
    virtual void stop() = 0;
    // Download: a file at the local path is replaced once the new one is
    // complete (else the new one takes a stamped name beside it).
    virtual void set_replace_target(bool replace) = 0;
};

// A name beside target for a file that must not replace it: the target's
// stem, "_%Y%m%d_%H%M%S_" of now_ms (local time) with its three-digit
// milliseconds, then the target's extension.
OVSDK_API std::string stamped_path(const std::string& target, uint64_t now_ms);

} // namespace ft
} // namespace ov
