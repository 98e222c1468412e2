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
    uint64_t file_size = 0;
    // False when "filesize" is missing or no unsigned integer.
    bool size_given = false;
    std::string expire_date;

    // False when the reply has no "status".
    bool parse(const Json::Value& reply);
};

// Fetches the file of a transaction id into a local target: the data goes into
// a swap file beside the target, which a later run with the same transaction
// id and tag continues. The whole file must have the digest that the query
// gave before it counts: then it takes the target's name (replacing a file
// there only when asked to), or a time-stamped one beside it. A file on
// record whose bytes still have that digest is taken instead of downloading
// again.
class DownloadImpl : public FileTransferImpl {
public:
    DownloadImpl(FileTransferEventHandler* handler, ModuleImpl* module, const char* tag);

    int run() override;

    // The swap file beside target: "Temp_" + tag + "_" + transid + ".swp";
    // characters of tag and transid that could leave the folder become "_".
    static std::string swap_path_of(const std::string& target, const std::string& tag,
                                    const std::string& transid);

private:
    int transfer();
    int open_swap();
    int query_file();
    // True when an unchanged file with the same digest is on record and was taken.
    bool take_file_on_record();
    int receive();
    int complete();
    // False when the swap file's bytes do not have the queried digest.
    bool swap_has_digest();
    // False when no name could be given to the swap file.
    bool commit_swap_file();
    bool move_swap_to(const std::string& candidate, bool replace);
    void record_download();
    void finish_same_file(const std::string& found);

    DownloadQueryResult m_query;
    std::string m_tag;
    std::string m_swapPath;
};

} // namespace ft
} // namespace ov
