#pragma once

#include "sdk/ft/file_transfer_impl.h"

#include <cstdint>
#include <string>

namespace ov {
namespace ft {

// The reply of "/downloadQuery.do".
struct DownloadQueryResult {
    int32_t status = 0;
    std::string file_name;
    std::string hash_value;
    uint32_t file_size = 0;
    std::string expire_date;

    // False when the reply has no "status".
    bool parse(const Json::Value& reply);
};

// Fetches the file of a transaction id into a local target: the data goes into
// a swap file beside the target, which a later run with the same transaction
// id and tag continues; at the end it takes the target's name, or a
// time-stamped one beside it when the target exists. A file already on
// record with the same digest is taken instead of downloading again.
class DownloadImpl : public FileTransferImpl {
public:
    DownloadImpl(FileTransferEventHandler* handler, ModuleImpl* module, const char* tag);

    int run() override;

    // The swap file beside target: "Temp_" + tag + "_" + transid + ".swp";
    // characters of tag and transid that could leave the folder become "_".
    static std::string swap_path_of(const std::string& target, const std::string& tag,
                                    const std::string& transid);
    // A name beside target for when it exists: stem + "_%Y%m%d_%H%M%S_" + ms + extension.
    static std::string stamped_path_of(const std::string& target, uint64_t now_ms);

private:
    int transfer();
    int open_swap();
    int query_file();
    // True when an unchanged file with the same digest is on record and was taken.
    bool take_file_on_record();
    int receive();
    int complete();
    void commit_swap_file();
    void finish_same_file(const std::string& found);

    DownloadQueryResult m_query;
    std::string m_tag;
    std::string m_swapPath;
};

} // namespace ft
} // namespace ov
