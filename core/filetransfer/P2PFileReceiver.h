#pragma once
// The receiving side of a direct transfer: recreates the offered file or
// folder as root/leaf, answering every packet of the sender, and raises
// P2pNetException on any failure. Nothing from the peer leaves root/leaf.
#include "core/filetransfer/P2PFileProtocol.h"
#include "core/filetransfer/P2PProgress.h"

namespace p2pfile {

class P2PFileReceiver {
public:
    // leaf is the offered name as the peer sent it; it is checked here.
    P2PFileReceiver(P2PLink& link, const std::string& transId, int64_t totalSize, const std::string& root,
                    const std::string& offeredName, bool isFolder);

    CancelCheck cancelled;
    ProgressSink progress;
    // A stage text ("正在创建本地目录..." and the like) before each stage.
    std::function<void(const std::string&)> stage;

    // T/L, the local result ("" when the offered name was refused).
    const std::string& localPath() const { return m_local; }

    void receiveFile();
    void receiveFolder(bool replace);

private:
    struct Folder {
        std::string path;
        int64_t time;
        int hidden;
    };
    void sendAck(uint16_t step, uint16_t result, const char* bytes, size_t count, const char* error);
    void recvStep(const char* error);
    void createFolders();
    P2PSingleFileInfo recvInfo();
    void recvFileData(const std::string& path, const P2PSingleFileInfo& record);
    int64_t writeChunk(int fd);
    void finish();
    void report(const std::string& text);
    [[noreturn]] void fail(const char* what, int myError);

    P2PLink& m_link;
    std::string m_transId;
    std::string m_local;
    bool m_isFolder;
    P2PProgressCounter m_counter;
    std::vector<Folder> m_folders;
    P2PPacket m_out;
    P2PPacket m_in;
};

} // namespace p2pfile
