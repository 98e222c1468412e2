#pragma once
// The receiving side of a direct transfer: recreates the offered file or
// folder as root/leaf, answering every packet of the sender, and raises
// P2pNetException on any failure. Nothing from the peer leaves root/leaf.
#include "core/filetransfer/P2PFileSide.h"

#include <functional>
#include <vector>

namespace p2pfile {

class P2PFileReceiver : public P2PFileSide {
public:
    // leaf is the offered name as the peer sent it; it is checked here.
    P2PFileReceiver(P2PLink& link, const std::string& transId, int64_t totalSize, const std::string& root,
                    const std::string& offeredName);

    // A stage text ("正在创建本地目录..." and the like) before each stage.
    std::function<void(const std::string&)> stage;

    // T/L, the local result ("" when the offered name was refused).
    const std::string& localPath() const { return m_local; }

    // The file, or a new or replaced folder, is received under a temporary
    // name from the transfer beside T/L and takes its place only once the
    // final exchange has succeeded: a transfer that fails, or is cut at its
    // very end, leaves nothing under T/L, and an older copy there as it was.
    // A folder received into an existing folder without replace adds each
    // file to it once that file is whole.
    void receiveFile();
    void receiveFolder(bool replace);

private:
    struct Folder {
        std::string path;
        int64_t time;
        int hidden;
    };
    void createFolders(bool replace);
    P2PSingleFileInfo recvInfo();
    // Receives one file's data into a new file at path, checked against its record.
    void recvFileData(const std::string& path, const P2PSingleFileInfo& record);
    // Writes one data packet of at most left bytes; its count.
    int64_t writeChunk(int fd, int64_t left);
    void finish();
    void report(const std::string& text);

    std::string m_local;
    // T/L's temporary name (OHelper::fs::transfer_partial_path).
    std::string m_partial;
    // Where the folder tree is built: the temporary folder, or T/L when the
    // files join an existing folder.
    std::string m_root;
    // Bytes of the offer not yet announced by a file record.
    int64_t m_allowed;
    std::vector<Folder> m_folders;
};

} // namespace p2pfile
