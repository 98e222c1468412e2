// Both sides of a direct transfer over a socket pair, and a scripted peer
// whose packets lie about paths and lengths.
#include "core/filetransfer/P2PFileReceiver.h"
#include "core/filetransfer/P2PFileSender.h"
#include "core/filetransfer/P2PLocalFs.h"
#include "core/filetransfer/tests/P2PStreamLink.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>

#include <atomic>
#include <dirent.h>
#include <sys/stat.h>
#include <thread>

namespace p2_p_direct_transfer_test {
namespace {

using namespace p2pfile;

namespace {

// Sixteen characters, the width the packet header gives the id.
const char kTransId[] = "0123456789ABCDEF";

// How one side of a transfer ended. On success what and myError keep their defaults, so they say
// something only when ok is false.
struct Outcome {
    bool ok = false;
    std::string what;
    int myError = 0;
};

// Turns a P2pNetException into an Outcome so that both sides can be checked after the join. Other
// exceptions pass through, and on the peer thread that would end the test program.
template <typename F> Outcome runSide(F f)
{
    Outcome outcome;
    try {
        f();
        outcome.ok = true;
    } catch (const P2pNetException& e) {
        outcome.what = e.what();
        outcome.myError = e.my_error;
    }
    return outcome;
}

using ovtest::readFile;

// The time is set after the contents because writing a file moves its modification time.
void writeFile(const std::string& path, const std::string& bytes, int64_t time)
{
    ovtest::writeFile(path, bytes);
    setWriteTime(path, time);
}

// Looks at a link itself, not at its target. When lstat fails the zeroed struct comes back, so a
// missing file seems to have size 0; a test for an empty file needs exists() as well.
struct stat statOf(const std::string& path)
{
    struct stat st {};
    lstat(path.c_str(), &st);
    return st;
}

// A link counts as existing even if its target is gone.
bool exists(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// Counts links and dot names too, but not "." and "..". A folder that cannot be opened counts as
// 0.
int entries(const std::string& folder)
{
    int count = 0;
    if (DIR* dir = opendir(folder.c_str())) {
        while (const dirent* entry = readdir(dir))
            count += std::string(entry->d_name) != "." && std::string(entry->d_name) != "..";
        closedir(dir);
    }
    return count;
}

// i * 131 alone repeats every 256 bytes; i / 977 shifts the run so that chunks differ. With chunks
// of 51196 bytes the first starts with 0 and the second with 40 (244 + 52 = 296, low byte 40), so
// swapped or repeated chunks show in a comparison.
std::string pattern(size_t size)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 131 + i / 977) & 0xff);
    return bytes;
}

// Runs a real sender against a real receiver. A test fills m_src, calls connect for a fresh pair
// of links, then transfer, which uses both links up; a further transfer needs another connect. The
// outcomes and m_progress may be read once transfer has returned.
class P2PDirectTransfer : public ::testing::Test {
protected:
    // m_dir holds just these two folders at the start, which lets a test find a stray file by
    // counting entries.
    void SetUp() override
    {
        m_dir = m_tmp.path();
        m_src = m_dir + "/src";
        m_dst = m_dir + "/dst";
        ASSERT_TRUE(makeFolder(m_src, false));
        ASSERT_TRUE(makeFolder(m_dst, false));
    }

    // Both ends get the same path kind, since it decides the chunk size.
    void connect(int pathKind)
    {
        int fds[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
        m_sendLink.reset(new P2PStreamLink(fds[0], pathKind));
        m_recvLink.reset(new P2PStreamLink(fds[1], pathKind));
    }

    // The sender on this thread, the receiver on another.
    void transfer(const std::function<void(P2PFileSender&)>& send,
                  const std::function<void(P2PFileReceiver&)>& recv, int64_t total, const std::string& name)
    {
        // This thread alone writes m_recvOutcome and resets m_recvLink while it runs; the join
        // below makes them readable for the test.
        std::thread peer([&] {
            P2PFileReceiver receiver(*m_recvLink, kTransId, total, m_dst, name);
            receiver.cancelled = [&] { return m_recvCancel.load(); };
            m_recvOutcome = runSide([&] { recv(receiver); });
            m_recvLink.reset();
        });
        P2PFileSender sender(*m_sendLink, kTransId, total);
        sender.cancelled = [&] { return m_sendCancel.load(); };
        sender.progress = [&](const P2PProgress& p) {
            m_progress.push_back(p);
            // Setting the flag inside the callback places the cancel right after the first report,
            // whatever the speed of the two threads.
            if (m_cancelSenderAfterFirst)
                m_sendCancel = true;
        };
        m_sendOutcome = runSide([&] { send(sender); });
        // The link goes before the join: a receiver still waiting for data would see no end of
        // stream while this side held its end.
        m_sendLink.reset();
        peer.join();
    }

    // Size, time and hidden flag are read from the disk, so the file must have its final contents
    // and time by now. A single file is sent with an empty wire path; its name at the target comes
    // from the name given to the receiver.
    P2PSendFile sendFileOf(const std::string& path, const std::string& wire)
    {
        const struct stat st = statOf(path);
        P2PSendFile file;
        file.localPath = path;
        file.wirePath = wire;
        file.size = st.st_size;
        file.time = st.st_mtime;
        file.hidden = hiddenFlag(path) != 0;
        return file;
    }

    ovtest::TempDir m_tmp;
    std::string m_dir, m_src, m_dst;
    std::unique_ptr<P2PStreamLink> m_sendLink, m_recvLink;
    // The receiver's thread polls m_recvCancel, hence the atomics. They are not cleared between
    // transfers of one test.
    std::atomic<bool> m_sendCancel{false}, m_recvCancel{false};
    bool m_cancelSenderAfterFirst = false;
    std::vector<P2PProgress> m_progress;
    Outcome m_sendOutcome, m_recvOutcome;
};

// The path kind selects the chunk size, so size is chosen in relation to it.
struct FileCase {
    int pathKind;
    size_t size;
};

class P2PDirectFile : public P2PDirectTransfer, public ::testing::WithParamInterface<FileCase> {};

// The offered name is a Windows path, of which only the last part, data.bin, may decide where the
// file lands.
TEST_P(P2PDirectFile, ArrivesByteIdenticalWithItsTime)
{
    const FileCase c = GetParam();
    const std::string bytes = pattern(c.size);
    const std::string path = m_src + "/data.bin";
    writeFile(path, bytes, 1500000000);
    // A stale copy at the target is replaced.
    writeFile(m_dst + "/data.bin", "old contents that are longer than nothing", 1);
    connect(c.pathKind);
    const P2PSendFile file = sendFileOf(path, "");
    transfer([&](P2PFileSender& s) { s.sendFile(file); }, [](P2PFileReceiver& r) { r.receiveFile(); },
             file.size, "C:\\Users\\me\\data.bin");
    ASSERT_TRUE(m_sendOutcome.ok) << m_sendOutcome.what;
    ASSERT_TRUE(m_recvOutcome.ok) << m_recvOutcome.what;
    EXPECT_TRUE(readFile(m_dst + "/data.bin") == bytes);
    EXPECT_EQ(statOf(m_dst + "/data.bin").st_mtime, 1500000000);
    // Four bytes of a chunk hold its count, the rest is data, and one progress report is due per
    // chunk, rounded up. For kind 1 and 511997 bytes, data is 511996 and (511997 + 511995) /
    // 511996 gives 2 reports.
    const size_t data = chunkSize(c.pathKind) - 4;
    EXPECT_EQ(m_progress.size(), (c.size + data - 1) / data);
    // An empty file gives no report, and back() on an empty vector is undefined.
    if (c.size > 0) {
        EXPECT_DOUBLE_EQ(m_progress.back().percent, 100.0);
    }
}

// Three and two exactly full chunks, one byte more than a chunk, an empty file, and a file shorter
// than one chunk.
INSTANTIATE_TEST_SUITE_P(Sizes, P2PDirectFile,
                         ::testing::Values(FileCase{2, 3 * (51200 - 4)}, FileCase{0, 2 * (3145728 - 4)},
                                           FileCase{1, 512000 - 4 + 1}, FileCase{2, 0}, FileCase{2, 1000}));

// src/tree: a/ (a/b/ empty), c/ empty, .hidden/ with f, zero.bin, x.txt.
void buildTree(const std::string& root)
{
    // Parents come before their children; the empty string makes the root itself.
    for (const char* folder : {"", "/a", "/a/b", "/c", "/.hidden"})
        ASSERT_TRUE(makeFolder(root + folder, false));
    writeFile(root + "/zero.bin", "", 1400000000);
    writeFile(root + "/x.txt", pattern(70000), 1400000001);
    writeFile(root + "/.hidden/f", "hidden data", 1400000002);
    // Folder times come last, because creating a file or folder inside moves the time of the
    // folder that holds it.
    for (const char* folder : {"/a/b", "/a", "/c", "/.hidden"})
        setWriteTime(root + folder, 1300000000);
}

// The three rounds share one target. The first finds it free, the second finds the tree of the
// first and must be refused, and the third may replace that tree. The order of the rounds is
// therefore part of the test.
TEST_F(P2PDirectTransfer, FolderTreeIsRecreatedAndReplacedOnlyWhenAsked)
{
    const std::string root = m_src + "/tree";
    buildTree(root);
    std::vector<P2PFolderEntry> folders;
    for (const char* rel : {"/a", "/a/b", "/c", "/.hidden"})
        folders.push_back({toWirePath(rel), statOf(root + rel).st_mtime, hiddenFlag(root + rel)});
    std::vector<P2PSendFile> files;
    // The offer is the sum of the file sizes, here 0 + 70000 + 11 = 70011; folders add nothing to
    // it.
    int64_t total = 0;
    for (const char* rel : {"/zero.bin", "/x.txt", "/.hidden/f"}) {
        files.push_back(sendFileOf(root + rel, toWirePath(rel)));
        total += files.back().size;
    }
    const auto send = [&](P2PFileSender& s) { s.sendFolder(folders, files); };
    const struct {
        bool replace;
        bool ok;
    } rounds[] = {{false, true}, {false, false}, {true, true}};
    for (const auto& round : rounds) {
        connect(2);
        transfer(
            send, [&](P2PFileReceiver& r) { r.receiveFolder(round.replace); }, total, "D:\\work\\tree\\");
        EXPECT_EQ(m_recvOutcome.ok, round.ok) << m_recvOutcome.what;
        EXPECT_EQ(m_sendOutcome.ok, round.ok);
        if (!round.ok) {
            EXPECT_EQ(m_recvOutcome.what, "create folder error!");
            EXPECT_EQ(m_recvOutcome.myError, kFolderFailed);
            // A refused round ends here; the tree of the first round is left for the third to
            // replace.
            continue;
        }
        const std::string out = m_dst + "/tree";
        EXPECT_EQ(readFile(out + "/x.txt"), readFile(root + "/x.txt"));
        EXPECT_EQ(readFile(out + "/.hidden/f"), "hidden data");
        EXPECT_TRUE(exists(out + "/zero.bin"));
        EXPECT_EQ(statOf(out + "/zero.bin").st_size, 0);
        EXPECT_TRUE(S_ISDIR(statOf(out + "/a/b").st_mode));
        EXPECT_TRUE(S_ISDIR(statOf(out + "/c").st_mode));
        EXPECT_EQ(hiddenFlag(out + "/.hidden"), 2);
        // /.hidden received a file, which moves the folder's time, so the receiver has to set
        // folder times after the files are written.
        for (const char* rel : {"/a/b", "/a", "/c", "/.hidden"})
            EXPECT_EQ(statOf(out + rel).st_mtime, 1300000000) << rel;
        EXPECT_EQ(statOf(out + "/x.txt").st_mtime, 1400000001);
    }
}

// With no sub-folders the list travels as JSON null, and with no files the offer is 0. The
// receiver must still make the top folder, named by the last part of the offered path.
TEST_F(P2PDirectTransfer, FolderWithoutSubFoldersSendsNull)
{
    ASSERT_TRUE(makeFolder(m_src + "/flat", false));
    connect(2);
    transfer([](P2PFileSender& s) { s.sendFolder({}, {}); },
             [](P2PFileReceiver& r) { r.receiveFolder(false); }, 0, "/home/me/flat");
    ASSERT_TRUE(m_recvOutcome.ok) << m_recvOutcome.what;
    EXPECT_TRUE(m_sendOutcome.ok);
    EXPECT_TRUE(S_ISDIR(statOf(m_dst + "/flat").st_mode));
}

TEST_F(P2PDirectTransfer, SenderCancelInDataPhase)
{
    // Five full chunks for path kind 2, 51200 bytes less the 4 of the count, so four are still to
    // go when the cancel is set.
    writeFile(m_src + "/big", pattern(5 * 51196), 1);
    connect(2);
    m_cancelSenderAfterFirst = true;
    const P2PSendFile file = sendFileOf(m_src + "/big", "");
    transfer([&](P2PFileSender& s) { s.sendFile(file); }, [](P2PFileReceiver& r) { r.receiveFile(); },
             file.size, "big");
    // The texts are compared letter for letter. The side that cancels reports kLocalCancel, the
    // other one kPeerCancelled.
    EXPECT_EQ(m_sendOutcome.what, "send cancel paket.");
    EXPECT_EQ(m_sendOutcome.myError, kLocalCancel);
    EXPECT_EQ(m_recvOutcome.what, "recv cancel paket.");
    EXPECT_EQ(m_recvOutcome.myError, kPeerCancelled);
    EXPECT_EQ(m_progress.size(), 1u);
}

TEST_F(P2PDirectTransfer, ReceiverCancelInDataPhase)
{
    writeFile(m_src + "/big", pattern(5 * 51196), 1);
    connect(2);
    // Set before the receiver starts, so its very first poll sees the cancel.
    m_recvCancel = true;
    const P2PSendFile file = sendFileOf(m_src + "/big", "");
    transfer([&](P2PFileSender& s) { s.sendFile(file); }, [](P2PFileReceiver& r) { r.receiveFile(); },
             file.size, "big");
    EXPECT_EQ(m_recvOutcome.what, "send cancel paket.");
    EXPECT_EQ(m_recvOutcome.myError, kLocalCancel);
    EXPECT_EQ(m_sendOutcome.what, "send recv cancel paket.");
    EXPECT_EQ(m_sendOutcome.myError, kPeerCancelled);
}

// The size of 10 is invented so that the offer looks normal and the failure comes from opening the
// file. What the receiver reports is left open; it just must not succeed.
TEST_F(P2PDirectTransfer, MissingFileFailsWithFileInUse)
{
    connect(2);
    P2PSendFile file;
    file.localPath = m_src + "/gone";
    file.size = 10;
    transfer([&](P2PFileSender& s) { s.sendFile(file); }, [](P2PFileReceiver& r) { r.receiveFile(); }, 10,
             "gone");
    EXPECT_EQ(m_sendOutcome.myError, kFileInUse);
    EXPECT_FALSE(m_recvOutcome.ok);
}

// A peer that speaks the sender's side from a script.
class ScriptedSender : public P2PDirectTransfer {
protected:
    // A failed assertion leaves this helper only, not the script that called it.
    void sendPacket(uint16_t step, const std::vector<char>& payload, const char* transId = kTransId)
    {
        P2PPacket packet;
        packet.step = step;
        packet.transId = transId;
        packet.payload = payload;
        ASSERT_TRUE(m_sendLink->send(packet));
    }
    // Mostly a way to stay in step with the receiver. The result of recv is not looked at, so a
    // script may wait here even when the receiver stops without an answer; the limit of 5000 ms
    // keeps it from hanging.
    P2PPacket reply()
    {
        P2PPacket packet;
        m_sendLink->setTimeoutMs(5000);
        m_sendLink->recv(packet);
        return packet;
    }
    static std::vector<char> bytesOf(const void* data, size_t size)
    {
        const char* p = static_cast<const char*>(data);
        return std::vector<char>(p, p + size);
    }
    // A data payload is the 4-byte count in raw memory order, followed by the bytes. The count is
    // passed apart from the data so that a script can make the two disagree.
    static std::vector<char> chunk(uint32_t count, const std::string& data)
    {
        std::vector<char> payload = bytesOf(&count, 4);
        payload.insert(payload.end(), data.begin(), data.end());
        return payload;
    }
    // Runs the receiver of an offer of that size on a thread while script plays the sender.
    void receive(const std::string& name, bool folder, const std::function<void()>& script,
                 int64_t offered = 1 << 20)
    {
        // A new pair per call, so a test can call receive in a loop.
        connect(2);
        std::thread peer([&] {
            P2PFileReceiver receiver(*m_recvLink, kTransId, offered, m_dst, name);
            m_recvOutcome = runSide([&] { folder ? receiver.receiveFolder(false) : receiver.receiveFile(); });
            m_recvLink.reset();
        });
        script();
        // The script's end of the link is still open here, so the receiver has to stop by its own
        // checks and not because the stream ended.
        peer.join();
    }
    // The record goes out as the raw bytes of the struct, with time 1 and not hidden.
    std::vector<char> record(const std::string& path, int64_t size)
    {
        const P2PSingleFileInfo info = makeRecord(path, size, 1, false);
        return bytesOf(&info, sizeof info);
    }
};

// The chunk is honest about its 12 bytes and far below the offer of 1 MiB; only the 10 bytes
// promised by the record make it wrong.
TEST_F(ScriptedSender, DataOfAnotherSizeFailsTheCheck)
{
    receive("f", false, [&] {
        sendPacket(single_file_info, record("", 10));
        EXPECT_EQ(reply().result, 0);
        sendPacket(single_file, chunk(12, "twelve bytes"));
        reply();
    });
    EXPECT_EQ(m_recvOutcome.what, "single_file check error!");
    EXPECT_EQ(m_recvOutcome.myError, kSizeMismatch);
}

// A count of 1000 with 5 bytes behind it would make a copy by count read past the payload. 1000 is
// also more than the record's 100, so kNetError shows that the payload check comes before the size
// check.
TEST_F(ScriptedSender, CountBeyondPayloadIsRefused)
{
    receive("f", false, [&] {
        sendPacket(single_file_info, record("", 100));
        reply();
        sendPacket(single_file, chunk(1000, "short"));
        reply();
    });
    EXPECT_EQ(m_recvOutcome.myError, kNetError);
    // A file that did not arrive whole leaves nothing, not even its partial copy.
    EXPECT_EQ(entries(m_dst), 0);
}

// More than the accepted offer is never written: not a record beyond it, not
// data beyond a record, not in a folder's files together.
TEST_F(ScriptedSender, NothingBeyondTheOfferIsWritten)
{
    // In the first case data and record agree but exceed the offer of 64. In the second the 60
    // bytes would fit the offer but not the record of 10. Each limit is thus tested by itself.
    struct Case {
        const char* what;
        int64_t offered;
        int64_t recordSize;
        uint32_t sent;
    };
    const Case cases[] = {
        {"a record larger than the offer", 64, 60000, 60000},
        {"data beyond its record", 64, 10, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        receive(
            "f", false,
            [&] {
                sendPacket(single_file_info, record("", c.recordSize));
                reply();
                // The receiver may have stopped already.
                P2PPacket data;
                data.step = single_file;
                data.transId = kTransId;
                data.payload = chunk(c.sent, std::string(c.sent, 'x'));
                if (m_sendLink->send(data))
                    reply();
            },
            c.offered);
        EXPECT_EQ(m_recvOutcome.what, "single_file check error!");
        EXPECT_EQ(m_recvOutcome.myError, kSizeMismatch);
        EXPECT_EQ(entries(m_dst), 0);
    }
    // Two files of a folder may not add up to more than its offer either.
    receive(
        "d", true,
        [&] {
            const int32_t two = 2;
            sendPacket(folder_list, {'n', 'u', 'l', 'l', '\0'});
            reply();
            sendPacket(files_count, bytesOf(&two, 4));
            reply();
            sendPacket(single_file_info, record("\\a", 40));
            reply();
            sendPacket(single_file, chunk(40, std::string(40, 'a')));
            reply();
            // The first file leaves 64 - 40 = 24 bytes of the offer, so this record for 40 more
            // must be refused on its own, before any data of b is sent.
            sendPacket(single_file_info, record("\\b", 40));
        },
        64);
    EXPECT_EQ(m_recvOutcome.myError, kSizeMismatch);
    EXPECT_FALSE(std::ifstream(m_dst + "/d/b").good());
}

// The record itself is valid and within the offer, so the id is the only reason to refuse it.
TEST_F(ScriptedSender, PacketOfAnotherTransferIsRefused)
{
    receive("f", false, [&] { sendPacket(single_file_info, record("", 1), "FEDCBA9876543210"); });
    EXPECT_EQ(m_recvOutcome.what, "recv single_file_info net error!");
    EXPECT_EQ(m_recvOutcome.myError, kNetError);
}

// The script sends nothing: the name alone must stop the receiver before it waits for a packet.
// The same bad name gives a different error code for a folder than for a file.
TEST_F(ScriptedSender, OfferedLeafOutsideTheFolderIsRefused)
{
    for (const char* name : {"", ".", "..", "a\\..", "C:\\"}) {
        for (bool folder : {false, true}) {
            receive(name, folder, [] {});
            EXPECT_EQ(m_recvOutcome.myError, folder ? kFolderFailed : kCreateFailed) << name;
        }
    }
    EXPECT_EQ(entries(m_dst), 0);
    EXPECT_EQ(entries(m_dir), 2); // src and dst
}

TEST_F(ScriptedSender, ForgedFolderPathsStayInside)
{
    ASSERT_TRUE(makeFolder(m_dir + "/outside", false));
    ASSERT_EQ(symlink((m_dir + "/outside").c_str(), (m_dst + "/link").c_str()), 0);
    for (const char* pth : {"\\..\\evil", "\\sub\\..\\..\\evil", "\\\\evil", "\\C:\\evil", "\\link\\evil"}) {
        const std::string list = std::string("[{\"pth\":\"") + pth + "\"}]";
        std::string json;
        // Backslashes are doubled for JSON so that the parser gives back the wire path unchanged:
        // \..\evil is sent as \\..\\evil.
        for (char c : list)
            json += c == '\\' ? std::string("\\\\") : std::string(1, c);
        receive("dst", true, [&] {
            std::vector<char> payload(json.begin(), json.end());
            payload.push_back('\0');
            sendPacket(folder_list, payload);
            reply();
        });
        EXPECT_EQ(m_recvOutcome.what, "create folder error!") << pth;
        EXPECT_FALSE(exists(m_dir + "/evil")) << pth;
        EXPECT_FALSE(exists(m_dir + "/outside/evil")) << pth;
    }
}

// The box exists beforehand because it has to hold a link that leads out of it. The folder list is
// null, so no sub-folder has to be made and the refusal falls on the path in the file record.
TEST_F(ScriptedSender, ForgedFilePathsStayInside)
{
    ASSERT_TRUE(makeFolder(m_dir + "/outside", false));
    ASSERT_TRUE(makeFolder(m_dst + "/box", false));
    ASSERT_EQ(symlink((m_dir + "/outside").c_str(), (m_dst + "/box/link").c_str()), 0);
    for (const char* path : {"\\..\\evil", "\\..\\..\\evil", "", "\\/evil", "\\link\\evil"}) {
        receive("box", true, [&] {
            sendPacket(folder_list, bytesOf("null", 5));
            reply();
            const int32_t count = 1;
            sendPacket(files_count, bytesOf(&count, 4));
            reply();
            sendPacket(single_file_info, record(path, 5));
            reply();
        });
        EXPECT_EQ(m_recvOutcome.what, "createfile error!") << path;
        EXPECT_EQ(m_recvOutcome.myError, kCreateFailed);
        // The three places the paths aim at: from the box, \..\evil leads to dst, \..\..\evil to
        // the folder above dst, and \link\evil through the link to outside.
        EXPECT_FALSE(exists(m_dst + "/evil"));
        EXPECT_FALSE(exists(m_dir + "/evil"));
        EXPECT_FALSE(exists(m_dir + "/outside/evil"));
    }
}

// Removing a tree must delete a link as an entry and leave alone what it points to.
TEST(P2PLocalFs, RemoveTreeDoesNotFollowLinks)
{
    const ovtest::TempDir tmp;
    const std::string& dir = tmp.path();
    ASSERT_TRUE(makeFolder(dir + "/keep", false));
    writeFile(dir + "/keep/precious", "x", 1);
    ASSERT_TRUE(makeFolder(dir + "/gone", false));
    ASSERT_EQ(symlink((dir + "/keep").c_str(), (dir + "/gone/link").c_str()), 0);
    EXPECT_TRUE(removeTree(dir + "/gone"));
    EXPECT_FALSE(exists(dir + "/gone"));
    EXPECT_EQ(readFile(dir + "/keep/precious"), "x");
    // A tree that is already gone counts as removed, so a repeated call succeeds.
    EXPECT_TRUE(removeTree(dir + "/gone"));
}

} // namespace

} // namespace
} // namespace p2_p_direct_transfer_test
