#pragma once

#include "sdk/ft/file_transfer_impl.h"

#include <cstdint>
#include <string>

namespace ov {
namespace ft {

// The reply of "/uploadQuery.do".
struct UploadQueryResult {
    int32_t status = 0;
    std::string message;
    uint64_t uploaded = 0;
    std::string hash_value;
    std::string resource_host;
    uint32_t resource_port = 0;
    std::string expire_date;

    // False when the reply has no "resource" array with an object first.
    bool parse(const Json::Value& reply);
};

// Sends a local file to the file server: a query tells the server the
// transaction and file and learns how much it holds already, then the rest
// follows in chunks; a completed upload is recorded in the transfer database.
class UploadImpl : public FileTransferImpl {
public:
    UploadImpl(FileTransferEventHandler* handler, ModuleImpl* module);

    int run() override;

private:
    int transfer();
    // The local file is there, the transaction named, the digest known.
    int prepare();
    int send_chunks();
    void record_completion();

    UploadQueryResult m_query;
    bool m_digestComputed = false;
};

} // namespace ft
} // namespace ov
