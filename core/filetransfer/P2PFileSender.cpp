/*
 * Drives a transfer as a chain of send-and-wait steps: nothing further goes out until the receiver
 * has answered the last packet. For a folder the list goes first and the file count second, then
 * each file as a record followed by its data; a single file starts at the record. m_buffer carries
 * every data packet, and m_in holds the latest answer. The last exchange is turned round, as
 * finish waits for the receiver to speak.
 */
#include "core/filetransfer/P2PFileSender.h"

#include "core/filetransfer/P2PLocalFs.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace p2pfile {

namespace {

std::string lastComponent(const std::string& path)
{
    const size_t cut = path.find_last_of('/');
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

} // namespace

P2PFileSender::P2PFileSender(P2PLink& link, const std::string& transId, int64_t totalSize)
    : P2PFileSide(link, transId, totalSize, kFromSender)
{
    m_buffer.resize(chunkSize(m_link.pathKind()));
}

void P2PFileSender::recvAck(uint16_t step, const char* netError, const char* typeError, const char* failed)
{
    recv(netError);
    // The step is checked first, because a result belongs to the step it answers.
    if (m_in.step != step)
        fail(typeError, kNetError);
    if (m_in.result != 0)
        fail(failed, kNetError);
}

void P2PFileSender::sendFile(const P2PSendFile& file)
{
    sendInfo(file);
    m_counter.start();
    sendData(file);
    finish();
}

void P2PFileSender::sendFolder(const std::vector<P2PFolderEntry>& folders,
                               const std::vector<P2PSendFile>& files)
{
    // Folders go before files: the receiver refuses a file whose parent folder does not exist yet.
    const std::vector<char> list = encodeFolderList(folders);
    send(folder_list, 0, list.data(), list.size(), "send folder_list net error!");
    recvAck(folder_list, "recv folder_list_ack net_error!", "recv folder_list_ack type error!",
            "recv folder_list_ack failed!");
    const int32_t count = static_cast<int32_t>(files.size());
    send(files_count, 0, &count, sizeof count, "send files_count net_error!");
    recvAck(files_count, "rcv files_count_ack net error!", "rcv files_count_ack type error!",
            "rcv files_count_ack failed!");
    m_counter.start();
    for (const P2PSendFile& file : files) {
        sendInfo(file);
        sendData(file);
    }
    finish();
}

void P2PFileSender::sendInfo(const P2PSendFile& file)
{
    const P2PSingleFileInfo record = makeRecord(file.wirePath, file.size, file.time, file.hidden);
    send(single_file_info, 0, &record, sizeof record, "send single_file_info net error!");
    recvAck(single_file_info, "rcv single_file_info net error!", "rcv single_file_info type error!",
            "rcv single_file_info recv failed!");
}

void P2PFileSender::sendData(const P2PSendFile& file)
{
    FdCloser in{open(file.localPath.c_str(), O_RDONLY | O_CLOEXEC)};
    if (in.fd < 0)
        fail("file open error! file in using.", kFileInUse);
    FileLockGuard lock(in.fd, cancelled);
    // Without the lock, either the wait was cancelled or flock failed; asking again tells which
    // error to raise.
    if (!lock.held()) {
        if (cancelled && cancelled())
            sendCancel();
        fail("file open error! file in using.", kFileInUse);
    }
    // Exactly the size offered: bytes a file grew by since are not sent, and
    // a file that ends sooner (cut short since) fails at once instead of
    // leaving the receiver waiting for the rest.
    const std::string name = lastComponent(file.localPath);
    int64_t done = 0;
    while (done < file.size) {
        // Checked between packets, when the receiver is waiting for data and takes a cancel in its
        // place.
        if (cancelled && cancelled()) {
            close(in.fd);
            in.fd = -1;
            sendCancel();
        }
        // The first 4 bytes are kept for the count: with a 1004-byte buffer a 2500-byte file is
        // asked for as 1000, 1000 and 500, if no read falls short.
        const size_t wanted = static_cast<size_t>(
            std::min<int64_t>(static_cast<int64_t>(m_buffer.size() - 4), file.size - done));
        const ssize_t got = read(in.fd, m_buffer.data() + 4, wanted);
        if (got <= 0)
            fail("file read error!", kFileInUse);
        sendChunk(static_cast<uint32_t>(got));
        done += got;
        if (progress)
            progress(m_counter.add(got, done, file.size, name));
    }
}

void P2PFileSender::sendChunk(uint32_t count)
{
    std::memcpy(m_buffer.data(), &count, 4);
    send(single_file, 0, m_buffer.data(), count + 4, "send single_file net error!");
    recv("rcv single_file_ack net error!");
    if (m_in.step == single_file && m_in.result != 0)
        fail("recv single_file_info_ack failed!", kNetError);
    // recvAck does not fit here, since the receiver may send its own cancel instead of the
    // acknowledgement.
    if (m_in.step == cancel)
        fail("send recv cancel paket.", kPeerCancelled);
}

void P2PFileSender::sendCancel()
{
    send(cancel, 0, kCancel, sizeof kCancel, "send cancel net error!");
    // Throws, so the callers never continue past a cancel.
    fail("send cancel paket.", kLocalCancel);
}

void P2PFileSender::finish()
{
    recv("recv complete net error!");
    // A wrong step is answered with 1, on which the receiver's finish raises its error.
    send(complete, m_in.step == complete ? 0 : 1, kCompleteAck, sizeof kCompleteAck,
         "send complete_ack net error!");
}

} // namespace p2pfile
