/*
 * Runs uploads and downloads of the file manager against a fake file server on the loopback
 * address and checks what each leaves in the file row, in the FILE_STATE events and on disk. A
 * transfer call returns early with a row id or 0, and its outcome comes later as an event, so most
 * tests start a transfer, wait for a status and then read the row. In those checks 1 is a finished
 * transfer, 12 a failed upload, 13 a stopped one and 22 a failed download. Two further tests ask
 * whether another handle holds a file.
 */
#include "core/filetransfer/FileMngr.h"
#include "core/db/OrvanDataModel.h"
#include "core/filetransfer/FileEvent.h"
#include "core/filetransfer/tests/FileEventWait.h"
#include "core/filetransfer/tests/SignedInClient.h"
#include "sdk/core/errors/ov_error_code_detail.h"
#include "testing/cms/FakeCmsServer.h"
#include "testing/net/FakeFileServer.h"

#include "common/util/FsFile.h"
#include "common/util/FsOperations.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include "sdk/core/manager/imanager.h"
#include "sdk/ft/ift_module.h"
#include "testing/TestTime.h"

#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace file_mngr_offline_test {
namespace {

using namespace clienttest;
using ovtest::FakeCmsServer;

namespace {

// Signs a client in and points its file manager at the fake file server. Tests that need another
// server call setFileServer again before they start their transfer.
class FileMngrOfflineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        client = std::make_unique<RecordingClient>(TestPaths());
        ASSERT_TRUE(signIn(*client));
        files = client->FTMngr();
        files->setFileServer("127.0.0.1", static_cast<uint16_t>(fileServer.port()));
    }
    // files comes from the client and is invalid after this. A test may already have reset the
    // client itself; a second reset does nothing.
    void TearDown() override { client.reset(); }

    // A file row as an incoming bulletin records it.
    int recordIncoming(const std::string& transId)
    {
        Orvan::FileInfo info;
        info.offline = 1;
        info.file_name = "plan.txt";
        info.trans_id = transId;
        // The length of "plan content", the text RecordedContentTest serves for these rows.
        info.file_size = 12;
        info.server_expires = 4102444800000;
        client->DataModel()->GetMsgDB().SaveFileInfo(info);
        // Read after SaveFileInfo, which fills in the id of the new row.
        return info.id;
    }

    // A chat upload of a big file through a server that answers its query
    // and then stalls on the first chunk; back once the chunk is on its way.
    void startStalledUpload(ovtest::FakeHttpServer& stalling, int& id)
    {
        // The caller owns the server and must keep it alive while the upload hangs on it. The id
        // comes back through a parameter because ASSERT needs a void function; callers wrap the
        // call in ASSERT_NO_FATAL_FAILURE, as a failure in here would otherwise not end their
        // test.
        ovtest::FakeFileServer::stallUpload(stalling);
        files->setFileServer("127.0.0.1", static_cast<uint16_t>(stalling.port()));
        const std::string path = work.file("big.bin");
        ovtest::writeFile(path, std::string(100000, 'x'));
        id = files->pureSendFile(path, "chat");
        // The first request is the query and the second the chunk, so once two have arrived the
        // upload is certainly in the middle of its transfer.
        ASSERT_TRUE(stalling.waitForRequests(2, 60000));
    }

    // The servers come first and the client last: folders needs cms.url(), and destruction in
    // reverse order takes the client down before the servers it talks to.
    ovtest::FakeFileServer fileServer;
    FakeCmsServer cms;
    ClientFolders folders{cms.url()};
    ovtest::TempDir work;
    std::unique_ptr<RecordingClient> client;
    FileMngr* files = nullptr;
};

TEST_F(FileMngrOfflineTest, plainUploadIsFoundByItsTransferIdAndReportsItsEnd)
{
    const std::string path = work.file("report.pdf");
    ovtest::writeFile(path, "0123456789");
    const int id = files->pureSendFile(path, "litework");
    ASSERT_GT(id, 0);
    // The row has its transfer id before the upload starts.
    const Orvan::FileInfo stored = files->getFileInfo(id);
    // The id is 32 uppercase hexadecimal digits. It is also the key under which the file server
    // holds the content, as checked further down.
    EXPECT_EQ(stored.trans_id.size(), 32u);
    EXPECT_EQ(stored.trans_id.find_first_not_of("0123456789ABCDEF"), std::string::npos);

    const FileEvent* event = waitForFileStatus(*client, 1);
    ASSERT_NE(event, nullptr);
    // The start is reported as 10 before the final 1.
    EXPECT_EQ(fileStatuses(*client).front(), 10);
    const Orvan::FileInfo reported = event->getOfflineFileEventInfo();
    EXPECT_EQ(reported.id, id);
    EXPECT_EQ(event->mode, 3);
    // All ten bytes of "0123456789"; the row's file_size must agree.
    EXPECT_EQ(event->transferred, 10);
    EXPECT_GT(event->finish_time, 0);

    const Orvan::FileInfo row = files->getFileInfoByTransid(stored.trans_id);
    EXPECT_EQ(row.id, id);
    EXPECT_EQ(row.file_name, "report.pdf");
    EXPECT_EQ(row.file_path, path);
    EXPECT_EQ(row.file_size, 10);
    EXPECT_EQ(row.finished, 1);
    // The MD5 of those ten bytes, in uppercase hexadecimal.
    EXPECT_EQ(row.file_md5, "781E5E245D69B566979B86E28D23F2C7");
    EXPECT_GT(row.server_expires, 0);
    EXPECT_EQ(fileServer.file(stored.trans_id).data, "0123456789");
    // The upload's first request is its query, a JSON body. It carries the second argument of
    // pureSendFile as limitType, and the user id and token of the signed-in client.
    const Json::Value query = [&] {
        Json::Value value;
        Json::Reader().parse(fileServer.http().requests().front().body, value);
        return value;
    }();
    EXPECT_EQ(query["limitType"].asString(), "litework");
    EXPECT_EQ(query["uid"].asUInt(), 42u);
    EXPECT_EQ(query["token"].asString(), "TOKEN");
    // An unknown transfer id gives an empty row with id 0, not an error.
    EXPECT_EQ(files->getFileInfoByTransid("NO-SUCH-ID").id, 0);
}

TEST_F(FileMngrOfflineTest, withoutAFileServerAnUploadEndsAsFailedAtOnce)
{
    files->setFileServer("", 0);
    const std::string path = work.file("report.pdf");
    ovtest::writeFile(path, "0123456789");
    const int id = files->pureSendFile(path, "chat");

    ASSERT_TRUE(client->waitFor(OrvanEvent::FILE_STATE));
    // Exactly one event: the upload fails without first reporting a start (10). The row exists all
    // the same and keeps the 12.
    EXPECT_EQ(fileStatuses(*client), std::vector<int>({12}));
    EXPECT_EQ(files->getFileInfo(id).finished, 12);
}

TEST_F(FileMngrOfflineTest, stopEndsARunningUploadAsStoppedByHand)
{
    ovtest::FakeHttpServer stalling;
    int id = 0;
    ASSERT_NO_FATAL_FAILURE(startStalledUpload(stalling, id));

    // A stop goes by transfer id, not by row id.
    files->stop(files->getFileInfo(id).trans_id);

    ASSERT_NE(waitForFileStatus(*client, 13), nullptr);
    EXPECT_EQ(files->getFileInfo(id).finished, 13);
    // Shut down only after the 13 has been seen, so that status comes from the stop and not from a
    // connection the server dropped.
    stalling.stop();
}

TEST_F(FileMngrOfflineTest, aClosingClientStopsItsUploadsAndOutlivesThem)
{
    ovtest::FakeHttpServer stalling;
    int id = 0;
    ASSERT_NO_FATAL_FAILURE(startStalledUpload(stalling, id));
    // Read now, because files is gone once the client is reset.
    const std::string transId = files->getFileInfo(id).trans_id;
    ov::ft::IFTModule* module = client->GetFtMdl();
    // Shows that the module knows the transfer while it runs; without this, the false expected at
    // the end would prove nothing. The pointer is used again after the client is gone, so the test
    // relies on the module outliving it.
    ASSERT_TRUE(module->has_transfer(transId.c_str()));

    // The manager stops the upload and waits for its last report.
    client.reset();

    const auto deadline = std::chrono::steady_clock::now() + ovtest::scaled(std::chrono::seconds(30));
    // The transfer may leave the module a little after the client is gone, so this polls, with a
    // deadline that turns a stuck transfer into a failure instead of a hang.
    while (module->has_transfer(transId.c_str()) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    EXPECT_FALSE(module->has_transfer(transId.c_str()));
    stalling.stop();
}

TEST_F(FileMngrOfflineTest, theSdkLogIsTheSdkManagers)
{
    ASSERT_NE(client->GetSDKMgr(), nullptr);
    EXPECT_EQ(files->GetSDKLog(), client->GetSDKMgr()->log());
}

TEST_F(FileMngrOfflineTest, downloadTakesTheTargetAsPathAndName)
{
    // A row that does not exist is refused at once with -1 and without any event.
    EXPECT_EQ(files->recvOfflineFile(-1, work.file("x.txt"), false, "chat"), -1);
    EXPECT_EQ(client->count(OrvanEvent::FILE_STATE), 0u);

    const int id = recordIncoming("ABCDEF");
    const std::string target = work.file("copy of plan.txt");
    ovtest::writeFile(target, "old");
    // 0 means that the download was started; that the server lacks the file is known only later.
    ASSERT_EQ(files->recvOfflineFile(id, target, true, "chat"), 0);

    // The file server holds no such file: the download ends as failed, and
    // the file to be replaced is still there.
    const FileEvent* event = waitForFileStatus(*client, 22);
    ASSERT_NE(event, nullptr);
    // Even with replace set, the old file must survive until there is new content to put in its
    // place.
    EXPECT_EQ(ovtest::readFile(target), "old");
    EXPECT_EQ(fileStatuses(*client), std::vector<int>({20, 22}));
    EXPECT_EQ(event->mode, 1);
    EXPECT_EQ(event->trans_id, "ABCDEF");
    const Orvan::FileInfo row = files->getFileInfo(id);
    EXPECT_EQ(row.file_path, target);
    // The row was recorded as "plan.txt"; both name and path now follow the requested target. The
    // expiry time must stay as recorded.
    EXPECT_EQ(row.file_name, "copy of plan.txt");
    EXPECT_EQ(row.server_expires, 4102444800000);
    EXPECT_EQ(row.finished, 22);
    // The reason goes with it to the GUI: the module's code in the row, its text beside it.
    EXPECT_EQ(event->getOfflineFileEventInfo().error_type, OV_ERR_FT_SERVER_FILE_NOT_FOUND);
    EXPECT_EQ(row.error_type, OV_ERR_FT_SERVER_FILE_NOT_FOUND);
    EXPECT_FALSE(event->getOfflineFileEventInfoExt().error_text.empty());
}

TEST_F(FileMngrOfflineTest, downloadWithoutReplaceKeepsTheTarget)
{
    const int id = recordIncoming("ABCDEF");
    const std::string target = work.file("plan.txt");
    ovtest::writeFile(target, "kept");
    // An existing target is no reason to refuse the download when replace is false; it still
    // returns 0.
    ASSERT_EQ(files->recvOfflineFile(id, target, false, "chat"), 0);
    EXPECT_TRUE(OHelper::IsFileExist(target));
}

TEST_F(FileMngrOfflineTest, fileInUseOnlyWhileAnotherHandleWritesIt)
{
    const std::string path = work.file("held.doc");
    ovtest::writeFile(path, "data");
    // A missing path and a folder both count as not in use.
    EXPECT_EQ(files->IsFileUsing(work.file("missing.doc")), 0);
    EXPECT_EQ(files->IsFileUsing(work.path()), 0);
    EXPECT_EQ(files->IsFileUsing(path), 0);
    {
        // The inner scope closes the writer at its end, so the last check sees the file free
        // again.
        OHelper::fs::file writer;
        ASSERT_TRUE(writer.open(OHelper::fs::path(path), OHelper::fs::file::generic_write, false));
        EXPECT_EQ(files->IsFileUsing(path), -1);
    }
    EXPECT_EQ(files->IsFileUsing(path), 0);
}

// Locks other programs take: whole-file (flock) and byte-range (fcntl, the
// process's own and open-file ones), shared or exclusive. Each holds the
// file while it lasts; a range past the first byte does not.
TEST_F(FileMngrOfflineTest, fileInUseWhileAnotherHandleLocksIt)
{
    const std::string path = work.file("locked.doc");
    ovtest::writeFile(path, "data");
    enum Kind { Flock, Posix, OpenFile };
    const struct {
        const char* name;
        Kind kind;
        short type; // F_RDLCK / F_WRLCK; for flock shared / exclusive
        // Where the one-byte range begins; flock ignores it, as it locks the whole file.
        off_t start;
        int expected;
    } cases[] = {
        {"flock exclusive", Flock, F_WRLCK, 0, -1},
        {"flock shared", Flock, F_RDLCK, 0, -1},
        {"posix write lock", Posix, F_WRLCK, 0, -1},
        {"posix read lock", Posix, F_RDLCK, 0, -1},
        {"open-file write lock", OpenFile, F_WRLCK, 0, -1},
        {"posix lock past the first byte", Posix, F_WRLCK, 2, 0},
    };
    for (const auto& c : cases) {
        // Puts the case's name into each failure message, since all cases share the same lines.
        SCOPED_TRACE(c.name);
        const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        if (c.kind == Flock) {
            ASSERT_EQ(0, ::flock(fd, c.type == F_WRLCK ? LOCK_EX : LOCK_SH));
        } else {
            // Zeroed because F_OFD_SETLK requires l_pid to be 0.
            struct flock lock {};
            lock.l_type = c.type;
            lock.l_whence = SEEK_SET;
            lock.l_start = c.start;
            // One byte only: start 0 covers the first byte, while start 2 covers just the third of
            // the four in "data", so that case expects 0.
            lock.l_len = 1;
            // Posix locks belong to the process, so a plain F_GETLK from here would not report
            // them; IsFileUsing must still give -1. They also vanish when the process closes any
            // descriptor of the file, so each case opens the file and takes its lock anew.
            ASSERT_EQ(0, ::fcntl(fd, c.kind == Posix ? F_SETLK : F_OFD_SETLK, &lock));
        }
        EXPECT_EQ(c.expected, files->IsFileUsing(path));
        ::close(fd);
        // Closing the descriptor drops all three kinds of lock, so the answer must go back to 0
        // before the next case.
        EXPECT_EQ(0, files->IsFileUsing(path));
    }
}

// What lies at the target before the second download, and where its content must end up.
struct PlacementCase {
    const char* name;
    const char* kept; // what the user has at the target; null: nothing
    bool replace;
    bool stamped; // the content goes to a time-stamped name beside the target
};

class RecordedContentTest : public FileMngrOfflineTest,
                            public ::testing::WithParamInterface<PlacementCase> {};

// A second file of content already downloaded into another folder is taken
// from that file, not fetched: the requested name gets a copy unless the
// user keeps another file there, which stays unless it is to be replaced.
TEST_P(RecordedContentTest, theCopyNeverOverwritesWhatTheUserKeeps)
{
    const PlacementCase& c = GetParam();
    const std::string data = "plan content";
    // Two transfer ids with the same name and the same 12 bytes, so the second download meets
    // content that the first has already recorded.
    fileServer.addFile("FIRST", {"plan.txt", "", data.size(), data});
    fileServer.addFile("SECOND", {"plan.txt", "", data.size(), data});
    const std::string first = work.file("inbox/plan.txt");
    ASSERT_TRUE(OHelper::fs::create_directories(OHelper::fs::path(work.file("inbox"))));
    ASSERT_TRUE(OHelper::fs::create_directories(OHelper::fs::path(work.file("mine"))));
    ASSERT_EQ(files->recvOfflineFile(recordIncoming("FIRST"), first, false, "chat"), 0);
    ASSERT_NE(waitForFileStatus(*client, 1), nullptr);
    // Counted after the first download has finished and passed to the wait below; otherwise that
    // wait would return at once with the first download's status 1.
    const size_t before = client->count(OrvanEvent::FILE_STATE);
    const std::string target = work.file("mine/plan.txt");
    if (c.kept)
        ovtest::writeFile(target, c.kept);

    const int id = recordIncoming("SECOND");
    ASSERT_EQ(files->recvOfflineFile(id, target, c.replace, "chat"), 0);

    const FileEvent* done = waitForFileStatus(*client, 1, before);
    ASSERT_NE(done, nullptr);
    // The row says where the content really went, which need not be the requested target; the
    // event must name the same path.
    const std::string held = files->getFileInfo(id).file_path;
    EXPECT_EQ(done->local_path, held);
    EXPECT_EQ(ovtest::readFile(held), data);
    // The earlier download is only a source and must stay in place unchanged.
    EXPECT_EQ(ovtest::readFile(first), data);
    if (c.stamped) {
        EXPECT_EQ(ovtest::readFile(target), c.kept);
        // rfind with position 0 tests for a prefix. The name must start with "plan_" in the
        // target's folder and keep its ".txt" at the end.
        EXPECT_EQ(held.rfind(work.file("mine/plan_"), 0), 0u) << held;
        EXPECT_EQ(held.substr(held.size() - 4), ".txt");
    } else {
        // Without a stamp the content is at the requested name, whether that was free, already
        // held the same bytes or was to be replaced.
        EXPECT_EQ(held, target);
    }
}

// Only a different file with replace off leads to a stamped name: "my own plan" then stays at
// mine/plan.txt and the content goes beside it. With replace on, the same file gives way.
INSTANTIATE_TEST_SUITE_P(Cases, RecordedContentTest,
                         ::testing::Values(PlacementCase{"freeName", nullptr, false, false},
                                           PlacementCase{"sameBytesKept", "plan content", false, false},
                                           PlacementCase{"otherFileKept", "my own plan", false, true},
                                           PlacementCase{"otherFileReplaced", "my own plan", true, false}),
                         [](const ::testing::TestParamInfo<PlacementCase>& info) { return info.param.name; });

} // namespace

} // namespace
} // namespace file_mngr_offline_test
