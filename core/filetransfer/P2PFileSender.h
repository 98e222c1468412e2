#pragma once
// The sending side of a direct transfer: drives every exchange of one file or
// one folder over a connected link and raises P2pNetException on any failure.
#include "core/filetransfer/P2PFileSide.h"

namespace p2pfile {

// A file to send: where it is here and its relative wire path ("" for a
// single file).
struct P2PSendFile {
    std::string localPath;
    std::string wirePath;
    int64_t size = 0;
    int64_t time = 0;
    bool hidden = false;
};

class P2PFileSender : public P2PFileSide {
public:
    P2PFileSender(P2PLink& link, const std::string& transId, int64_t totalSize);

    void sendFile(const P2PSendFile& file);
    void sendFolder(const std::vector<P2PFolderEntry>& folders, const std::vector<P2PSendFile>& files);

private:
    void recvAck(uint16_t step, const char* netError, const char* typeError, const char* failed);
    void sendInfo(const P2PSendFile& file);
    void sendData(const P2PSendFile& file);
    void sendChunk(uint32_t count);
    void sendCancel();
    void finish();

    std::vector<char> m_buffer;
};

} // namespace p2pfile
