/*
 * Takes in one file or a folder tree in lock-step with the sender, keeping data under a temporary
 * path until it is whole. Each step reads a packet into m_in and has to use its payload before the
 * next recv overwrites it. A file goes through recvInfo and then recvFileData, which charges its
 * size against m_allowed, the budget shared by all files. The closing exchange has to succeed
 * before a single file or a new folder is renamed into place; failures throw and leave the
 * clean-up to PartialGuard.
 */
#include "core/filetransfer/P2PFileReceiver.h"

#include "core/filetransfer/P2PLocalFs.h"

#include "common/util/FsOperations.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace p2pfile {

namespace {

bool writeAll(int fd, const char* bytes, size_t count)
{
    while (count > 0) {
        const ssize_t n = write(fd, bytes, count);
        if (n <= 0)
            return false;
        bytes += n;
        count -= static_cast<size_t>(n);
    }
    return true;
}

std::string lastWireComponent(const std::string& wire)
{
    const size_t cut = wire.find_last_of("/\\");
    return cut == std::string::npos ? wire : wire.substr(cut + 1);
}

// A file or folder being received under a temporary name: removed on every
// way out unless kept.
struct PartialGuard {
    std::string path;
    bool kept = false;
    ~PartialGuard()
    {
        if (!kept && !path.empty())
            removeTree(path);
    }
};

} // namespace

P2PFileReceiver::P2PFileReceiver(P2PLink& link, const std::string& transId, int64_t totalSize,
                                 const std::string& root, const std::string& offeredName)
    : P2PFileSide(link, transId, totalSize, kFromReceiver), m_allowed(totalSize)
{
    std::string leaf;
    // A refused name leaves m_local empty, which both receive methods check before they read a
    // packet.
    if (peerLeaf(offeredName, leaf)) {
        m_local = root + "/" + leaf;
        m_partial = OHelper::fs::transfer_partial_path(m_local, transId);
    }
}

void P2PFileReceiver::report(const std::string& text)
{
    if (stage)
        stage(text);
}

void P2PFileReceiver::receiveFile()
{
    if (m_local.empty())
        fail("createfile error!", kCreateFailed);
    const P2PSingleFileInfo record = recvInfo();
    m_counter.start();
    PartialGuard partial{m_partial};
    recvFileData(m_partial, record);
    report("正在同步文件夹属性...");
    finish();
    if (::rename(m_partial.c_str(), m_local.c_str()) != 0)
        fail("createfile error!", kCreateFailed);
    partial.kept = true;
}

void P2PFileReceiver::receiveFolder(bool replace)
{
    if (m_local.empty())
        fail("create folder error!", kFolderFailed);
    // Its files join an existing folder only when it is not to be replaced.
    struct stat st;
    // lstat does not follow links, so a link to a folder is not joined: createFolders then finds
    // the name taken and fails.
    const bool join = !replace && lstat(m_local.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    m_root = join ? m_local : m_partial;
    // What is not whole yet lives in the temporary folder, which goes on
    // every way out unless it has become T/L.
    PartialGuard partial{m_partial};
    // Only the text is given here; the old folder stays until the closing exchange is done.
    if (replace)
        report("正在清理本地目录...");
    recv("recv folder_list net error!");
    if (m_in.step != folder_list)
        fail("recv folder_list type error!", kNetError);
    report("正在创建本地目录...");
    createFolders(replace);
    // Sent only after createFolders has returned, so the sender goes on to the files only when
    // their folders exist.
    send(folder_list, 0, kFolderListAck, sizeof kFolderListAck, "send folder_list_ack net error!");

    recv("recv file_cnt net error!");
    int32_t count = 0;
    const bool isCount = m_in.step == files_count && m_in.payload.size() >= sizeof count;
    if (isCount)
        std::memcpy(&count, m_in.payload.data(), sizeof count);
    send(files_count, isCount ? 0 : 1, kFilesCountAck, sizeof kFilesCountAck,
         "send files_count_ack net error!");
    if (count < 0)
        fail("recv file_cnt net error!", kNetError);
    m_counter.start();
    for (int32_t i = 0; i < count; ++i) {
        const P2PSingleFileInfo record = recvInfo();
        std::string relative;
        // For "a\b\c.txt" the first check yields "a/b/c.txt" and the second needs a and a/b to be
        // real folders already, so a link in place of a folder is refused.
        if (!peerRelative(recordPath(record), relative) || !staysUnder(m_root, relative))
            fail("createfile error!", kCreateFailed);
        const std::string path = m_root + "/" + relative;
        if (!join) {
            recvFileData(path, record);
            continue;
        }
        // Into the existing folder once it is whole.
        const std::string whole = m_partial + "/" + std::to_string(i);
        // Stored flat by index, file 0 as m_partial/0, so equal names from different folders do
        // not collide and no sub-folders are needed there.
        recvFileData(whole, record);
        // The parents are checked again, as the existing folder may have changed while the data
        // came in.
        if (!staysUnder(m_root, relative) || ::rename(whole.c_str(), path.c_str()) != 0)
            fail("createfile error!", kCreateFailed);
    }
    report("正在同步文件夹属性...");
    // Done after the last file, since creating or renaming an entry in a folder sets that folder's
    // write time anew.
    for (const Folder& folder : m_folders) {
        setWriteTime(folder.path, folder.time);
        if (folder.hidden != 0)
            setHidden(folder.path);
    }
    finish();
    // kept stays false here, so the guard removes the temporary folder, whose files have been
    // moved out.
    if (join)
        return;
    // Only now, when the sender has its answer too: the folder takes its
    // place, replacing the old copy when asked to, else where nothing is.
    const bool placed =
        replace ? removeTree(m_local) && ::rename(m_partial.c_str(), m_local.c_str()) == 0
                : renameat2(AT_FDCWD, m_partial.c_str(), AT_FDCWD, m_local.c_str(), RENAME_NOREPLACE) == 0;
    // RENAME_NOREPLACE fails when the name was taken during the transfer, though createFolders had
    // found it free.
    if (!placed)
        fail("create folder error!", kFolderFailed);
    partial.kept = true;
}

void P2PFileReceiver::createFolders(bool replace)
{
    std::vector<P2PFolderEntry> entries;
    if (!decodeFolderList(m_in.payload, entries))
        fail("read folder json error!", kFolderFailed);
    // The temporary folder is new: a leftover of this very transfer goes first.
    if (!removeTree(m_partial) || !makeFolder(m_partial, false))
        fail("create folder error!", kFolderFailed);
    // Joining an existing folder, it must still be a real folder; a new one
    // needs its name free.
    struct stat st;
    const bool taken = lstat(m_local.c_str(), &st) == 0;
    if (m_root == m_local ? !makeFolder(m_local, true) : taken && !replace)
        fail("create folder error!", kFolderFailed);
    // A parent has to come before its children: "a\b" passes staysUnder only once "a" exists, and
    // makeFolder makes one level at a time.
    for (const P2PFolderEntry& entry : entries) {
        std::string relative;
        if (!peerRelative(entry.pth, relative) || !staysUnder(m_root, relative))
            fail("create folder error!", kFolderFailed);
        const std::string path = m_root + "/" + relative;
        if (!makeFolder(path, false))
            fail("create folder error!", kFolderFailed);
        m_folders.push_back({path, entry.ltm, entry.hid});
    }
}

P2PSingleFileInfo P2PFileReceiver::recvInfo()
{
    recv("recv single_file_info net error!");
    P2PSingleFileInfo record;
    std::memset(&record, 0, sizeof record);
    const bool isInfo = m_in.step == single_file_info && m_in.payload.size() >= sizeof record;
    if (isInfo)
        std::memcpy(&record, m_in.payload.data(), sizeof record);
    send(single_file_info, isInfo ? 0 : 1, kFileInfoAck, sizeof kFileInfoAck,
         "send single_file_info_ack net error!");
    // The sender stops on the 1; a file from an empty record is not made.
    if (!isInfo)
        fail("recv single_file_info type error!", kNetError);
    return record;
}

void P2PFileReceiver::recvFileData(const std::string& path, const P2PSingleFileInfo& record)
{
    // Never more than the offer that was accepted.
    if (record.size < 0 || record.size > m_allowed)
        fail("single_file check error!", kSizeMismatch);
    // With 1000 bytes offered, a record of 600 leaves 400, so a following record of 500 is refused
    // before any of its data is read.
    m_allowed -= record.size;
    // A file there (of an earlier record of this transfer) is replaced.
    ::unlink(path.c_str());
    {
        // O_EXCL makes the open fail if the unlink left something under the name, such as a
        // folder.
        FdCloser out{open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644)};
        if (out.fd < 0)
            fail("createfile error!", kCreateFailed);
        FileLockGuard lock(out.fd, cancelled);
        const std::string name = lastWireComponent(recordPath(record));
        int64_t done = 0;
        while (done < record.size) {
            recv("recv single_file net error!");
            int64_t got = 0;
            // A packet of another step keeps this 1, writes nothing and makes the sender's
            // sendChunk fail.
            uint16_t result = 1;
            if (m_in.step == single_file) {
                got = writeChunk(out.fd, record.size - done);
                result = 0;
            } else if (m_in.step == cancel) {
                fail("recv cancel paket.", kPeerCancelled);
            }
            done += got;
            // The cancel packet takes the place of the acknowledgement, the one packet the sender
            // is waiting for now.
            if (cancelled && cancelled()) {
                send(cancel, m_out.result, kCancel, sizeof kCancel, "send cancel net error!");
                fail("send cancel paket.", kLocalCancel);
            }
            send(single_file, result, kFileAck, sizeof kFileAck, "send single_file_ack net error!");
            if (progress)
                progress(m_counter.add(got, done, record.size, name));
        }
        if (fsync(out.fd) != 0)
            fail("createfile error!", kCreateFailed);
    }
    setWriteTime(path, record.time);
    if (record.hidden != 0)
        setHidden(path);
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || st.st_size != record.size)
        fail("single_file check error!", kSizeMismatch);
}

int64_t P2PFileReceiver::writeChunk(int fd, int64_t left)
{
    uint32_t count = 0;
    if (m_in.payload.size() < sizeof count)
        fail("recv single_file net error!", kNetError);
    std::memcpy(&count, m_in.payload.data(), sizeof count);
    // The size check above keeps this subtraction from wrapping; a 104-byte payload carries at
    // most 100 bytes of data.
    if (count > m_in.payload.size() - sizeof count)
        fail("recv single_file net error!", kNetError);
    // Data past the file's record: the file cannot be what was announced.
    if (static_cast<int64_t>(count) > left)
        fail("single_file check error!", kSizeMismatch);
    if (!writeAll(fd, m_in.payload.data() + sizeof count, count))
        fail("createfile error!", kCreateFailed);
    return count;
}

void P2PFileReceiver::finish()
{
    // The roles turn round here: the receiver speaks first and the sender's finish answers, with 0
    // only if it got this step.
    send(complete, m_out.result, kComplete, sizeof kComplete, "send complete net error!");
    recv("rcv complete ack net error!");
    if (m_in.step != complete)
        fail("rcv complete ack type error!", kNetError);
    if (m_in.result != 0)
        fail("rcv complete ack failed!", kNetError);
}

} // namespace p2pfile
