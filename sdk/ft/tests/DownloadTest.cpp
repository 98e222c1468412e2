/*
 * Runs downloads against a fake file server and checks the resulting files, reported states, error
 * codes, piece requests and database records. DownloadTest holds the helpers: offer puts a file on
 * the server, download runs one transfer to its end, and recorded and pieceRequests show what it
 * left in the database and asked of the server. DownloadFaultTest builds on it with a server that
 * fails once, DownloadQueryTest feeds one prepared reply to the first query, and SwapPathTest
 * checks the naming of swap files alone. The module and its database object are process-wide, so
 * settings made in one test outlast it.
 */
#include "base/sqlite/sqlite3_command.h"
#include "sdk/core/database/sdk_database.h"
#include "sdk/ft/download_impl.h"
#include "sdk/ft/module_impl.h"
#include "sdk/ft/tests/FileServerTest.h"
#include "sdk/ft/tests/TransferRecorder.h"

#include <algorithm>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>

namespace download_test {
namespace {

using ov::ft::DownloadImpl;
using ov::ft::FileTransfer;
using ov::ft::ModuleImpl;

namespace {

// The default tag 17 shows up in the swap file names the tests expect: transaction D1 uses
// Temp_17_D1.swp in the target's folder.
class DownloadTest : public FileServerTest {
protected:
    // A file as its uploader left it, with its data's digest.
    void offer(const std::string& transid, const std::string& data)
    {
        server.addFile(transid, {"name.bin", "", data.size(), data});
    }

    int download(const std::string& transid, const std::string& target, TransferRecorder& recorder,
                 const char* tag = "17", bool replace = false)
    {
        // The module hands the transfer out with a use count of 0; this pointer takes the first
        // reference and keeps the object alive until the result is returned.
        kqwf::SharedPtr<FileTransfer> transfer(
            module()->create_download(transid.c_str(), target.c_str(), tag, &recorder));
        transfer->set_user(7, "passport");
        transfer->set_replace_target(replace);
        // A start that is not asynchronous runs the transfer on this thread, so the result is the
        // run's own 0 or -1 and the recorder is complete when this returns.
        return transfer->start(false);
    }

    // Joins the path on record for the transaction and the one for the digest with a bar. A
    // missing record gives an empty path, so "|" alone means that neither exists.
    std::string recorded(const std::string& transid, const std::string& hash)
    {
        ov::SdkDatabase& db = ModuleImpl::database();
        std::lock_guard<std::mutex> lock(db.mutex());
        return db.filepath_by_transid(transid) + "|" + db.filepath_by_hash(hash);
    }

    // Covers the requests of all runs in the test so far, in the order of the server's list. Tests
    // with two runs therefore take the size before the second one and compare with it or index
    // from it.
    std::vector<Json::Value> pieceRequests()
    {
        std::vector<Json::Value> pieces;
        for (const auto& request : server.http().requests())
            if (request.target == "/download.do")
                pieces.push_back(jsonOf(request.body));
        return pieces;
    }
};

// With pieces of 8192 bytes, 20000 bytes take three requests: offsets 0, 8192 and 16384, the last
// one bringing 3616 bytes. The second request is checked because its offset shows that the run
// advances by whole pieces.
TEST_F(DownloadTest, fetchesThePiecesIntoTheTarget)
{
    const std::string data = pattern(20000);
    offer("D1", data);
    TransferRecorder recorder;
    const std::string target = dir.file("got.bin");

    ASSERT_EQ(download("D1", target, recorder), 0);

    EXPECT_EQ(recorder.states(), completedStates(3));
    EXPECT_EQ(ovtest::readFile(target), data);
    EXPECT_EQ(recorder.localPath(), target);
    EXPECT_FALSE(ovtest::fileExists(dir.file("Temp_17_D1.swp")));
    const auto pieces = pieceRequests();
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(pieces[1]["offset"].asUInt(), 8192u);
    EXPECT_EQ(pieces[1]["limit"].asUInt(), 8192u);
    EXPECT_EQ(pieces[1]["transid"].asString(), "D1");
}

TEST_F(DownloadTest, continuesFromTheSwapFileOfAnEarlierRun)
{
    const std::string data = pattern(50000);
    offer("D2", data);
    // 40960 is 5 * 8192, so the connection drops on a piece boundary after five full pieces, and
    // the swap file must hold exactly those.
    server.dropDownloadAt(40960);
    const std::string target = dir.file("resumed.bin");
    TransferRecorder first;

    EXPECT_EQ(download("D2", target, first), -1);
    EXPECT_EQ(first.error(), 5);
    EXPECT_EQ(ovtest::readFile(dir.file("Temp_17_D2.swp")), data.substr(0, 40960));

    const size_t piecesBefore = pieceRequests().size();
    TransferRecorder second;
    ASSERT_EQ(download("D2", target, second), 0);
    EXPECT_EQ(ovtest::readFile(target), data);
    // The index is that of the second run's first piece request. It has to ask for offset 40960,
    // not 0; the remaining 9040 bytes then take two pieces, 8192 and 848, hence
    // completedStates(2).
    EXPECT_EQ(pieceRequests()[piecesBefore]["offset"].asUInt(), 40960u);
    EXPECT_EQ(second.states(), completedStates(2));
}

// Without the replace flag an existing file is kept. For report.docx the download is saved under a
// name that starts with report_ and still ends in .docx, and the transfer reports that name as its
// local path.
TEST_F(DownloadTest, anExistingTargetStaysAndTheFileTakesAStampedName)
{
    const std::string data = pattern(100);
    offer("D3", data);
    const std::string target = dir.file("report.docx");
    ovtest::writeFile(target, "mine");
    TransferRecorder recorder;

    ASSERT_EQ(download("D3", target, recorder), 0);

    EXPECT_EQ(ovtest::readFile(target), "mine");
    const std::string saved = recorder.localPath();
    EXPECT_NE(saved, target);
    // rfind with position 0 can match at the start alone, so this tests for a prefix.
    EXPECT_EQ(saved.rfind(dir.file("report_"), 0), 0u);
    EXPECT_EQ(saved.substr(saved.size() - 5), ".docx");
    EXPECT_EQ(ovtest::readFile(saved), data);
}

// D4 and D5 carry the same data and so the same digest. The second run finds the first one's file
// on record, points its local path there and creates neither a target nor a lasting swap file.
TEST_F(DownloadTest, anUnchangedFileOnRecordIsTakenWithoutDownloading)
{
    const std::string data = pattern(3000);

    offer("D4", data);
    offer("D5", data);
    const std::string first = dir.file("first.bin");
    TransferRecorder one;
    ASSERT_EQ(download("D4", first, one), 0);
    const size_t piecesBefore = pieceRequests().size();
    TransferRecorder two;

    ASSERT_EQ(download("D5", dir.file("second.bin"), two), 0);

    // The states go from 6 straight to 8: state 7 is missing because no piece is fetched.
    EXPECT_EQ(two.states(), std::vector<int>({0, 1, 2, 3, 4, 5, 6, 8, 10}));
    EXPECT_EQ(two.localPath(), first);
    EXPECT_EQ(pieceRequests().size(), piecesBefore);
    EXPECT_FALSE(ovtest::fileExists(dir.file("second.bin")));
    EXPECT_FALSE(ovtest::fileExists(dir.file("Temp_17_D5.swp")));
}

TEST_F(DownloadTest, aChangedFileOnRecordIsDownloadedAgain)
{
    const std::string data = pattern(3000);
    const std::string hash = ovtest::FakeFileServer::digestOf(data);
    offer("D6", data);
    offer("D7", data);
    const std::string first = dir.file("first.bin");
    TransferRecorder one;
    ASSERT_EQ(download("D6", first, one), 0);
    {
        ov::SdkDatabase& db = ModuleImpl::database();
        // The guard's block ends before the next download starts, so the database mutex is free
        // again by then.
        std::lock_guard<std::mutex> lock(db.mutex());
        ASSERT_TRUE(db.delete_by_hash(hash));
        db.save_file(hash, first, 3000, 0);
        // A modification time that the file on disk no longer has.
        kqwf::SQlite3Command touch(db.connection(), "update fileinfo set filemtime=filemtime-100");
        ASSERT_EQ(touch.execute(), 0);
    }
    TransferRecorder two;

    ASSERT_EQ(download("D7", dir.file("second.bin"), two), 0);

    // The stale time makes the record unusable, so the data is fetched after all; 3000 bytes fit
    // into one piece.
    EXPECT_EQ(two.states(), completedStates(1));
    EXPECT_EQ(ovtest::readFile(two.localPath()), data);
}

// Both the server's file name and the caller's tag hold parent-folder steps. The saved name must
// come from the target path alone, and the swap file must stay in the target's folder and be gone
// at the end.
TEST_F(DownloadTest, theFileTakesNoNameFromTheServer)
{
    server.addFile("D8", {"../../escape.txt", "", 5, "hello"});
    TransferRecorder recorder;
    const std::string target = dir.file("mine.txt");

    ASSERT_EQ(download("D8", target, recorder, "../../x"), 0);

    EXPECT_EQ(ovtest::readFile(target), "hello");
    // The exact listing also proves that no swap file is left over, whatever name the odd tag gave
    // it.
    EXPECT_EQ(ovtest::listFolder(dir.path()), std::vector<std::string>({"ft.db", "mine.txt"}));
}

// A recorded file whose bytes changed while its modification time stayed
// is no longer the content: the next download fetches the file and keeps
// the changed one as it is.
TEST_F(DownloadTest, aRecordedFileChangedUnderTheSameTimeIsFetchedAgain)
{
    const std::string data = pattern(3000);
    offer("D9", data);
    offer("D10", data);
    const std::string first = dir.file("first.bin");
    TransferRecorder one;
    ASSERT_EQ(download("D9", first, one), 0);
    struct stat before {};
    ASSERT_EQ(::stat(first.c_str(), &before), 0);
    // As long as the original, so the size cannot give the change away either.
    const std::string edited(3000, 'e');
    ovtest::writeFile(first, edited);
    // utimensat takes the access time first and the modification time second. Restoring both with
    // their nanoseconds leaves the content as the one thing that differs from the record.
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, first.c_str(), times, 0), 0);
    const size_t piecesBefore = pieceRequests().size();
    TransferRecorder two;

    ASSERT_EQ(download("D10", dir.file("second.bin"), two), 0);

    EXPECT_GT(pieceRequests().size(), piecesBefore);
    EXPECT_EQ(two.localPath(), dir.file("second.bin"));
    EXPECT_EQ(ovtest::readFile(two.localPath()), data);
    EXPECT_EQ(ovtest::readFile(first), edited);
    // The digest's record has moved from first.bin to the new file, so a later transfer of the
    // same content is not led back to the edited one.
    EXPECT_EQ(recorded("D10", ovtest::FakeFileServer::digestOf(data)),
              dir.file("second.bin") + "|" + dir.file("second.bin"));
}

using Fault = ovtest::FakeFileServer::DownloadFault;

// The name becomes part of the test's name, for which GoogleTest accepts letters, digits and
// underscores and needs each to be unique within the suite.
struct FaultCase {
    const char* name;
    Fault fault;
    int error;
};

// DownloadTest already brings in the GoogleTest base class, so the parameter comes from
// WithParamInterface; TestWithParam would add that base a second time.
class DownloadFaultTest : public DownloadTest, public ::testing::WithParamInterface<FaultCase> {};

// A server that fails or lies once: the download ends with the error, the
// file the user had under the name stays, nothing is on record for the
// transfer or its digest; the next run gets the right file, which then
// replaces the old one.
TEST_P(DownloadFaultTest, failsLeavingTheTargetAndRecordsThenTheRightFile)
{
    const std::string data = pattern(30000);
    const std::string hash = ovtest::FakeFileServer::digestOf(data);
    offer("F1", data);
    const std::string target = dir.file("report.pdf");
    ovtest::writeFile(target, "mine");
    // Affects one download, so the second run below meets a server that behaves.
    server.failNextDownload(GetParam().fault);
    TransferRecorder failed;

    // The replace flag is set, yet the old file must survive: it may be replaced only once the new
    // content is complete and right.
    EXPECT_EQ(download("F1", target, failed, "17", true), -1);

    EXPECT_EQ(failed.error(), GetParam().error);
    const std::vector<int> states = failed.states();
    // A failed run reports 9 for the error and then 10 for its end, in that order. The states
    // before them depend on where the fault strikes.
    EXPECT_EQ(std::vector<int>(states.end() - 2, states.end()), std::vector<int>({9, 10}));
    EXPECT_EQ(std::find(states.begin(), states.end(), 8), states.end()) << "never completed";
    EXPECT_EQ(ovtest::readFile(target), "mine");
    EXPECT_EQ(recorded("F1", hash), "|");
    // The swap file may or may not remain, depending on the fault, so it is allowed but not
    // required; any other extra file is an error.
    for (const std::string& name : ovtest::listFolder(dir.path()))
        EXPECT_TRUE(name == "ft.db" || name == "report.pdf" || name == "Temp_17_F1.swp") << name;
    TransferRecorder right;

    ASSERT_EQ(download("F1", target, right, "17", true), 0);

    EXPECT_EQ(right.localPath(), target);
    EXPECT_EQ(ovtest::readFile(target), data);
    EXPECT_EQ(recorded("F1", hash), target + "|" + target);
    // Whatever the failed run left in the swap file, the second run must end with the right data
    // and clear it away.
    EXPECT_EQ(ovtest::listFolder(dir.path()), std::vector<std::string>({"ft.db", "report.pdf"}));
}

// Error 5 is also what the dropped connection gives in continuesFromTheSwapFileOfAnEarlierRun, and
// 10101 is what DownloadQueryTest expects for a reply without a size.
INSTANTIATE_TEST_SUITE_P(Cases, DownloadFaultTest,
                         ::testing::Values(FaultCase{"pieceServerError", Fault::PieceServerError, 10103},
                                           FaultCase{"pieceOfOtherBytes", Fault::PieceWrongBody, 10006},
                                           FaultCase{"claimsFiveGiB", Fault::ClaimFiveGiB, 5},
                                           FaultCase{"noSize", Fault::NoSize, 10101}),
                         [](const ::testing::TestParamInfo<FaultCase>& info) { return info.param.name; });

struct QueryCase {
    const char* name;
    std::string reply;
    int error;
};

// Does without the file server of DownloadTest, as the run has to end at the first query and never
// asks for a piece.
class DownloadQueryTest : public ::testing::TestWithParam<QueryCase> {};

TEST_P(DownloadQueryTest, endsWithTheErrorTheReplyMeans)
{
    ovtest::FakeHttpServer http;
    // The HTTP status is a success in each case, so the error can come from the body alone.
    http.enqueue(ovtest::HttpReply::make(200, GetParam().reply));
    // Port and host stay set in the module after this test; a test that needs another server has
    // to set its own.
    ModuleImpl::instance()->set_server("127.0.0.1", http.port());
    ovtest::TempDir dir;
    TransferRecorder recorder;
    kqwf::SharedPtr<FileTransfer> transfer(
        ModuleImpl::instance()->create_download("Q1", dir.file("a.txt").c_str(), "1", &recorder));

    EXPECT_EQ(transfer->start(false), -1);

    EXPECT_EQ(recorder.error(), GetParam().error);
    // State 5 shows that the connection stood, and the missing 6 that the query's reply was not
    // accepted.
    EXPECT_EQ(recorder.states(), std::vector<int>({0, 1, 2, 3, 4, 5, 9, 10}));
    // The swap file stays for the next run.
    EXPECT_TRUE(ovtest::fileExists(dir.file("Temp_1_Q1.swp")));
}

// A negative status maps to 10100 - status: -4 gives 10104 and -8 gives 10108. The other replies
// break the protocol and share 10101: no JSON or no object, a status or size that is missing or
// sent as text, a positive status, or a negative size.
INSTANTIATE_TEST_SUITE_P(Cases, DownloadQueryTest,
                         ::testing::Values(QueryCase{"withoutStatus", R"({"filesize":5})", 10101},
                                           QueryCase{"noSuchFile", R"({"status":-4})", 10104},
                                           QueryCase{"unfinishedUpload", R"({"status":-8})", 10108},
                                           QueryCase{"positiveStatus", R"({"status":2})", 10101},
                                           QueryCase{"statusAsText", R"({"status":"0","filesize":5})", 10101},
                                           QueryCase{"withoutSize", R"({"status":0,"hashvalue":""})", 10101},
                                           QueryCase{"sizeAsText", R"({"status":0,"filesize":"5"})", 10101},
                                           QueryCase{"negativeSize", R"({"status":0,"filesize":-5})", 10101},
                                           QueryCase{"notAnObject", R"("status")", 10101},
                                           QueryCase{"notJson", "<html>busy</html>", 10101}),
                         [](const ::testing::TestParamInfo<QueryCase>& info) { return info.param.name; });

struct SwapCase {
    const char* name;
    const char* target;
    const char* tag;
    const char* transid;
    const char* swap;
};

// Needs no server, transfer or file: swap_path_of is static and its result is compared as text.
class SwapPathTest : public ::testing::TestWithParam<SwapCase> {};

TEST_P(SwapPathTest, liesBesideTheTarget)
{
    const SwapCase& c = GetParam();
    EXPECT_EQ(DownloadImpl::swap_path_of(c.target, c.tag, c.transid), c.swap);
}

// In the last case dots and slashes each become an underscore. The tag ../x turns into three
// underscores and x, and the seven characters between A and B turn into seven underscores, so no
// path separator from either text remains.
INSTANTIATE_TEST_SUITE_P(
    Cases, SwapPathTest,
    ::testing::Values(SwapCase{"tagged", "/files/a.txt", "17", "ABC", "/files/Temp_17_ABC.swp"},
                      SwapCase{"untagged", "/files/a.txt", "", "ABC", "/files/Temp__ABC.swp"},
                      SwapCase{"foreignTextStaysInTheFolder", "/files/a.txt", "../x", "A/../../B",
                               "/files/Temp____x_A_______B.swp"}),
    [](const ::testing::TestParamInfo<SwapCase>& info) { return info.param.name; });

} // namespace

} // namespace
} // namespace download_test
