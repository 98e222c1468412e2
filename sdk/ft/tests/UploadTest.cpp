/*
 * Runs whole uploads against local servers and checks the states, the error code and what reached
 * the server. An upload sends a JSON query first, whose reply says how many bytes the server
 * already holds, then the rest of the file in chunks. UploadTest uses a file server that stores
 * data; ScriptedUploadTest queues fixed replies, taken in order, so a test must queue them before
 * the start. The module is shared, so each fixture's setup points it at its own server's port.
 */
#include "sdk/core/database/sdk_database.h"
#include "sdk/ft/module_impl.h"
#include "sdk/ft/tests/FileServerTest.h"
#include "sdk/ft/tests/TransferRecorder.h"

#include "testing/HostileInput.h"
#include "testing/ResidentPeak.h"
#include "testing/TestTime.h"

#include <chrono>
#include <functional>
#include <mutex>

#include <thread>
#include <unistd.h>

namespace upload_test {
namespace {

using ov::ft::FileTransfer;
using ov::ft::ModuleImpl;

namespace {

const char kToken[] = "passport-7";

class UploadTest : public FileServerTest {
protected:
    // A configured upload of the file, run to its end here.
    int upload(const std::string& path, const std::string& transid, TransferRecorder& recorder)
    {
        FileTransfer* transfer = module()->create_upload(path.c_str(), &recorder);
        EXPECT_NE(transfer, nullptr);
        // Takes over the raw pointer, so the transfer is released on return. The settings below
        // must come before the start, because the query carries them.
        kqwf::SharedPtr<FileTransfer> hold(transfer);
        transfer->set_transid(transid.c_str());
        transfer->set_user(7, kToken);
        transfer->set_limit_type("chat");
        return transfer->start(false);
    }

    // The module's database is shared with the transfers, so the lookup runs under its mutex. An
    // empty result means nothing was recorded for the id.
    std::string recordedPath(const std::string& transid)
    {
        ov::SdkDatabase& db = ModuleImpl::database();
        std::lock_guard<std::mutex> lock(db.mutex());
        return db.filepath_by_transid(transid);
    }
};

TEST_F(UploadTest, sendsTheFileInChunksAndRecordsIt)
{
    // 20000 bytes make three chunks here, and 23616 bytes make three in the resume test. With
    // equal chunks before the last, a chunk is therefore between 7872 and 9999 bytes; another size
    // would change the expected states.
    const std::string data = pattern(20000);
    const std::string path = dir.file("report.bin");
    ovtest::writeFile(path, data);
    TransferRecorder recorder;

    ASSERT_EQ(upload(path, "T1", recorder), 0);

    EXPECT_EQ(recorder.states(), completedStates(3));
    EXPECT_EQ(recorder.error(), 0);
    const ovtest::FakeFileServer::File stored = server.file("T1");
    EXPECT_EQ(stored.data, data);
    EXPECT_EQ(stored.name, "report.bin");
    EXPECT_EQ(stored.hash, recorder.hash());
    EXPECT_EQ(recorder.hash().size(), 32u);
    // The first request is the query; the file's bytes follow in later ones.
    const Json::Value query = jsonOf(server.http().requests().front().body);
    EXPECT_EQ(query["filesize"].asUInt(), 20000u);
    EXPECT_EQ(query["limitType"].asString(), "chat");
    EXPECT_EQ(query["token"].asString(), kToken);
    EXPECT_EQ(query["uid"].asUInt(), 7u);
    // No list was set, yet the field must still be sent as an array.
    EXPECT_TRUE(query["uid_list"].isArray());
    EXPECT_EQ(recordedPath("T1"), path);
    // One connection carries the query and every chunk.
    EXPECT_EQ(server.http().connections(), 1);
}

TEST_F(UploadTest, resumesWhereTheServerStopped)
{
    const std::string data = pattern(40000);
    const std::string path = dir.file("big.bin");
    ovtest::writeFile(path, data);
    // The server keeps the first 16384 bytes and breaks off, so the first run fails partway with
    // data left to resume from.
    server.dropUploadAt(16384);
    TransferRecorder first;

    EXPECT_EQ(upload(path, "T2", first), -1);
    EXPECT_EQ(first.error(), 5);
    EXPECT_EQ(first.states().back(), 10);
    EXPECT_EQ(server.file("T2").data.size(), 16384u);
    // A failed run records nothing; the database learns of a transfer once it completes.
    EXPECT_EQ(recordedPath("T2"), "");

    TransferRecorder second;
    ASSERT_EQ(upload(path, "T2", second), 0);
    EXPECT_EQ(server.file("T2").data, data);
    // 40000 - 16384 bytes left: three chunks.
    EXPECT_EQ(second.states(), completedStates(3));
    // The count includes the 16384 bytes held from the first run, so it ends at the file size, not
    // at the 23616 bytes sent now.
    EXPECT_EQ(second.transferred(), 40000u);
}

TEST_F(UploadTest, anEmptyFileCompletesWithoutChunks)
{
    const std::string path = dir.file("empty.txt");
    ovtest::writeFile(path, "");
    TransferRecorder recorder;

    ASSERT_EQ(upload(path, "T3", recorder), 0);

    // State 7 marks a chunk, so it is absent here. The single request is the query, which alone
    // completes the upload.
    EXPECT_EQ(recorder.states(), std::vector<int>({0, 1, 2, 3, 4, 5, 6, 8, 10}));
    EXPECT_EQ(recorder.hash(), "");
    EXPECT_EQ(server.http().requests().size(), 1u);
}

TEST_F(UploadTest, theSameContentFromAnotherPathNamesTheFirstFile)
{
    const std::string first = dir.file("a.txt");
    const std::string second = dir.file("b.txt");
    ovtest::writeFile(first, "same words");
    ovtest::writeFile(second, "same words");
    TransferRecorder one;
    TransferRecorder two;

    ASSERT_EQ(upload(first, "T4", one), 0);
    ASSERT_EQ(upload(second, "T5", two), 0);

    // Both files have the same digest, and the first still exists when the second is recorded, so
    // its path replaces the transfer's own.
    EXPECT_EQ(two.localPath(), first);
}

TEST_F(UploadTest, aRefusedPassportEndsTheRun)
{
    // upload() sends user 7 with the right token, so the user id alone causes the refusal.
    server.setPassportCheck(
        [](uint32_t uid, const std::string& token) { return uid == 8 && token == kToken; });
    const std::string path = dir.file("f.txt");
    ovtest::writeFile(path, "x");
    TransferRecorder recorder;

    EXPECT_EQ(upload(path, "T6", recorder), -1);

    // The server's refusal carries no "resource": the reply is unusable.
    EXPECT_EQ(recorder.error(), 10101);
    EXPECT_EQ(server.file("T6").name, "");
}

// An upload that must fail on local checks, with the error and the exact states expected. `size`
// counts only when `fileThere` is set, and `name` becomes part of the test's name, so it must be
// unique and hold only letters, digits or underscores.
struct RefusalCase {
    const char* name;
    bool fileThere;
    uint64_t size;
    const char* transid;
    int error;
    std::vector<int> states;
};

class UploadRefusalTest : public UploadTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(UploadRefusalTest, failsBeforeConnecting)
{
    const RefusalCase& c = GetParam();
    const std::string path = dir.file("f.txt");
    if (c.fileThere) {
        ovtest::writeFile(path, "");
        // Sets the length without writing the content.
        ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(c.size)), 0); // sparse
    }
    TransferRecorder recorder;

    EXPECT_EQ(upload(path, c.transid, recorder), -1);

    EXPECT_EQ(recorder.error(), c.error);
    EXPECT_EQ(recorder.states(), c.states);
    EXPECT_EQ(server.http().connections(), 0);
}

// The first case lacks both the file and the id and still reports 10002, so the file is checked
// before the id. The second has a file of one byte and fails on the id alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, UploadRefusalTest,
    ::testing::Values(RefusalCase{"missingFileBeforeTransid", false, 0, "", 10002, {0, 1, 9, 10}},
                      RefusalCase{"noTransid", true, 1, "", 10001, {0, 1, 9, 10}}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

// A server whose upload answers are scripted.
class ScriptedUploadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ModuleImpl::instance()->set_server("127.0.0.1", http.port());
        ovtest::writeFile(path, pattern(20000));
    }

    static ovtest::HttpReply json(const std::string& body, int status = 200)
    {
        return ovtest::HttpReply::make(status, body);
    }

    // Returns a raw pointer that the caller must hold in a SharedPtr. The id is fixed, so stopping
    // "S1" reaches this transfer.
    FileTransfer* create(TransferRecorder& recorder)
    {
        FileTransfer* transfer = ModuleImpl::instance()->create_upload(path.c_str(), &recorder);
        transfer->set_transid("S1");
        transfer->set_user(7, kToken);
        return transfer;
    }

    ovtest::TempDir dir;
    // Built from `dir`, which must therefore stay declared before it.
    std::string path = dir.file("f.bin");
    ovtest::FakeHttpServer http;
};

// Claims 16384 of the file's 20000 bytes, so a run that accepts it sends the last 3616 in one
// chunk. That chunk still arrives at the scripted server, although the resource names port 80.
const char kAccepted[] = R"({"status":0,"uploaded":16384,"expireDate":"2030-01-02 10:00",
                             "resource":[{"host":"127.0.0.1","port":80}]})";

// The bodies and HTTP statuses of the query and chunk replies, with the error the run must end in.
// The statuses come last and default to 200, so a case names them only when it changes them.
struct ReplyCase {
    const char* name;
    std::string query;
    std::string chunk;
    int error;
    int queryStatus = 200;
    int chunkStatus = 200;
};

class UploadReplyTest : public ScriptedUploadTest, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(UploadReplyTest, endsWithTheErrorTheRepliesMean)
{
    const ReplyCase& c = GetParam();
    http.enqueue(json(c.query, c.queryStatus));
    // Stays unused when the query reply already ends the run.
    http.enqueue(json(c.chunk, c.chunkStatus));
    TransferRecorder recorder;
    kqwf::SharedPtr<FileTransfer> transfer(create(recorder));

    EXPECT_EQ(transfer->start(false), c.error == 0 ? 0 : -1);

    EXPECT_EQ(recorder.error(), c.error);
    if (c.error != 0) {
        const std::vector<int> states = recorder.states();
        // A failed run ends in 9 and then 10, however far it got. A completed one passes 8 instead
        // of 9.
        EXPECT_EQ(std::vector<int>(states.end() - 2, states.end()), std::vector<int>({9, 10}));
    }
}

// A chunk reply must account for the whole file: 19999 of 20000 ends in 10004. A missing status,
// or one of the wrong type, counts as 0, so "wrongTypesReadAsDefaults" gets past its query and
// fails only at the chunk, where -3 is short of the size. A status of -5 maps to 10105, while a
// positive one is a protocol error. HTTP 500 and 503 give 10103, and 404 gives 10101.
INSTANTIATE_TEST_SUITE_P(
    Cases, UploadReplyTest,
    ::testing::Values(ReplyCase{"noResource", R"({"status":0,"uploaded":0})", "", 10101},
                      ReplyCase{"emptyResource", R"({"status":0,"uploaded":0,"resource":[]})", "", 10101},
                      ReplyCase{"chunkPassportRefused", kAccepted, R"({"status":-5})", 10105},
                      ReplyCase{"chunkWithoutStatusIsAccepted", kAccepted, R"({"uploaded":20000})", 0},
                      ReplyCase{"chunkOneByteShort", kAccepted, R"({"status":0,"uploaded":19999})", 10004},
                      ReplyCase{"positiveStatusIsAProtocolError", kAccepted, R"({"status":3})", 10101},
                      ReplyCase{"wrongTypesReadAsDefaults",
                                R"({"status":"x","uploaded":"16384","resource":[{"host":1,"port":"p"}]})",
                                R"({"status":"bad","uploaded":-3})", 10004},
                      ReplyCase{"notAnObject", R"([1,2])", "", 10101},
                      // An error page is no answer, whatever its body says.
                      ReplyCase{"queryServerError", kAccepted, "", 10103, 500},
                      ReplyCase{"queryNotFound", kAccepted, "", 10101, 404},
                      ReplyCase{"chunkServerError", kAccepted, R"({"status":0,"uploaded":20000})", 10103, 200,
                                503},
                      ReplyCase{"queryReplyNotJson", "<html>busy</html>", "", 10101}),
    [](const ::testing::TestParamInfo<ReplyCase>& info) { return info.param.name; });

// A query reply a server controls, built when the case runs.
struct HostileCase {
    const char* name;
    // A function rather than a finished reply, so the large bodies are not all kept in memory from
    // the moment the cases are registered.
    std::function<ovtest::HttpReply()> query;
    std::string chunk;
    int error;
};

// Lets the test framework print a case by its name instead of dumping the bytes of the struct.
void PrintTo(const HostileCase& c, std::ostream* os)
{
    *os << c.name;
}

// The header is needed as well as the compressed body: it tells the client to inflate what it
// receives.
ovtest::HttpReply gzipped(const std::string& text)
{
    ovtest::HttpReply reply = ovtest::HttpReply::make(200, ovtest::gzipped(text));
    reply.headers.emplace_back("Content-Encoding", "gzip");
    return reply;
}

ovtest::HttpReply plain(const std::string& text)
{
    return ovtest::HttpReply::make(200, text);
}

class UploadHostileReplyTest : public ScriptedUploadTest,
                               public ::testing::WithParamInterface<HostileCase> {};

// Each reply is refused, or taken, quickly and with little memory, and the run
// ends as its other failures do.
TEST_P(UploadHostileReplyTest, isRefusedOrTakenWithinTheReplyCap)
{
    const HostileCase& c = GetParam();
    // The body is built and queued before the peak is measured, so the limit below applies to the
    // run rather than to making the reply.
    http.enqueue(c.query());
    http.enqueue(json(c.chunk));
    TransferRecorder recorder;
    kqwf::SharedPtr<FileTransfer> transfer(create(recorder));

    ovtest::ResidentPeak peak;
    EXPECT_EQ(transfer->start(false), c.error == 0 ? 0 : -1);
    // 100 << 20 is 104857600 bytes, or 100 MiB.
    EXPECT_LT(peak.rise(), size_t(100) << 20);

    EXPECT_EQ(recorder.error(), c.error);
    EXPECT_EQ(recorder.states().back(), 10);
}

// The body past the cap ends in a valid reply after 5 MiB of spaces, so its size alone refuses it.
// The two lowest statuses sit on either side of the int limit: 10100 + 2147473547 is exactly
// 2147483647 and is kept, while -2147483648 would go past it and becomes 10101. The replies with
// impossible dates are otherwise valid, and their uploads must complete.
INSTANTIATE_TEST_SUITE_P(
    Replies, UploadHostileReplyTest,
    ::testing::Values(
        // 61 KB on the wire that inflate to 63 MiB of JSON, a million values and more.
        HostileCase{"gzipInflatingPastTheCap", [] { return gzipped(ovtest::jsonOfManyValues(63u << 20)); },
                    "", 10101},
        HostileCase{"valuesPastTheReadersLimit", [] { return plain(ovtest::jsonOfManyValues(3u << 20)); }, "",
                    10101},
        HostileCase{"millionDeepJson", [] { return plain(ovtest::nestedJson(1000000)); }, "", 10101},
        HostileCase{
            "gzipValuesBehindACommentEndingInCR",
            [] { return gzipped(ovtest::behindCommentEndingInCR(ovtest::jsonOfManyValues(3u << 20))); }, "",
            10101},
        HostileCase{"gzipValuesBetweenQuotedComments",
                    [] { return gzipped(ovtest::jsonOfValuesBetweenQuotedComments(3u << 20)); }, "", 10101},
        HostileCase{"bodyPastTheCap", [] { return plain(std::string(5u << 20, ' ') + kAccepted); }, "",
                    10101},
        HostileCase{"lowestStatus", [] { return plain(kAccepted); }, R"({"status":-2147483648})", 10101},
        HostileCase{"lowestStatusWithACode", [] { return plain(kAccepted); }, R"({"status":-2147473547})",
                    2147483647},
        HostileCase{"expireDateBeyondTheCalendar",
                    [] {
                        return plain(
                            R"({"status":0,"uploaded":16384,"expireDate":"-2147483648-99999999999-2147483647",
                                         "resource":[{"host":"127.0.0.1","port":80}]})");
                    },
                    R"({"status":0,"uploaded":20000})", 0},
        HostileCase{"expireDateOverflowingDigits",
                    [] {
                        // Twenty nines are more than a 64-bit integer can hold, so the year cannot
                        // be read as a number.
                        return plain(R"({"status":0,"uploaded":16384,"expireDate":"99999999999999999999-1-1",
                                         "resource":[{"host":"127.0.0.1","port":80}]})");
                    },
                    R"({"status":0,"uploaded":20000})", 0}),
    [](const ::testing::TestParamInfo<HostileCase>& info) { return std::string(info.param.name); });

TEST_F(ScriptedUploadTest, replyCapIsAModuleSetting)
{
    // Only one reply is queued for this run, because it fails at the query and sends no chunk.
    ModuleImpl::instance()->set_max_reply(64); // below the query reply's size
    http.enqueue(json(kAccepted));
    TransferRecorder refused;
    kqwf::SharedPtr<FileTransfer> first(create(refused));
    EXPECT_EQ(first->start(false), -1);
    EXPECT_EQ(refused.error(), 10101);

    // The setting belongs to the shared module, so it has to be put back for the second upload and
    // for later tests. The checks above do not end the test when they fail, so this line is still
    // reached.
    ModuleImpl::instance()->set_max_reply(ModuleImpl::kDefaultMaxReply);
    http.enqueue(json(kAccepted));
    http.enqueue(json(R"({"status":0,"uploaded":20000})"));
    TransferRecorder taken;
    kqwf::SharedPtr<FileTransfer> second(create(taken));
    EXPECT_EQ(second->start(false), 0);
}

TEST_F(ScriptedUploadTest, resumesFromTheOffsetTheServerHolds)
{
    http.enqueue(json(kAccepted));
    http.enqueue(json(R"({"status":0,"uploaded":20000})"));
    TransferRecorder recorder;
    kqwf::SharedPtr<FileTransfer> transfer(create(recorder));

    ASSERT_EQ(transfer->start(false), 0);

    ASSERT_EQ(http.requests().size(), 2u);
    // The chunk's body is the bare file content from offset 16384 on, 3616 bytes with nothing
    // around them.
    EXPECT_EQ(http.requests()[1].body, pattern(20000).substr(16384));
    EXPECT_EQ(std::string(transfer->expire_date()), "2030-01-02 10:00");
}

// Sizes and offsets of 4 GiB and more travel whole (a sparse file; the
// server holds all but the last 3000 bytes).
TEST_F(ScriptedUploadTest, aFileOfMoreThan4GiBTravelsWithItsWholeSize)
{
    // The cast keeps the shift from overflowing an int. The size is 5368712120; cut to 32 bits it
    // would be 1073744824, so a narrowed size or offset fails the checks below.
    const uint64_t size = (uint64_t(5) << 30) + 3000;
    const std::string big = dir.file("disk.img");
    ovtest::writeFile(big, "");
    ASSERT_EQ(::truncate(big.c_str(), static_cast<off_t>(size)), 0);
    // 5368709120 is 5 << 30, which leaves the last 3000 bytes to send in one chunk.
    http.enqueue(json(R"({"status":0,"uploaded":5368709120,"resource":[{"host":"127.0.0.1","port":80}]})"));
    http.enqueue(json(R"({"status":0,"uploaded":5368712120})"));
    TransferRecorder recorder;
    kqwf::SharedPtr<FileTransfer> transfer(ModuleImpl::instance()->create_upload(big.c_str(), &recorder));
    transfer->set_transid("S2");
    transfer->set_user(7, kToken);
    // A digest given: none is computed over the five gigabytes.
    transfer->set_hashvalue("0123456789ABCDEF0123456789ABCDEF");

    ASSERT_EQ(transfer->start(false), 0);

    ASSERT_EQ(http.requests().size(), 2u);
    EXPECT_EQ(jsonOf(http.requests()[0].body)["filesize"].asUInt64(), size);
    // The file was extended without being written, and such a range reads as zeros.
    EXPECT_EQ(http.requests()[1].body, std::string(3000, '\0'));
    EXPECT_EQ(recorder.transferred(), size);
    EXPECT_EQ(recorder.states(), completedStates(1));
}

TEST_F(ScriptedUploadTest, stopFromAnotherThreadEndsABlockedChunk)
{
    http.enqueue(json(kAccepted));
    ovtest::HttpReply stall;
    stall.stall = true;
    http.enqueue(stall);
    // Declared before the transfer, so it is destroyed after it; the transfer reports to it from
    // another thread.
    TransferRecorder recorder;
    kqwf::SharedPtr<FileTransfer> transfer(create(recorder));
    // Starts the run in the background, so 0 says only that it began. Its outcome comes through
    // the recorder.
    ASSERT_EQ(transfer->start(true), 0);
    // The second request is the chunk. Stopping before it arrives could end the run at the query
    // instead of during the blocked wait.
    ASSERT_TRUE(http.waitForRequests(2, 30000));

    EXPECT_EQ(ModuleImpl::instance()->stop("S1"), 0);

    ASSERT_TRUE(recorder.waitDone());
    // A stopped run has its own code, 10005, apart from the code 5 of a dropped connection.
    EXPECT_EQ(recorder.error(), 10005);
    // The run leaves the table right after its last event.
    const auto deadline = std::chrono::steady_clock::now() + ovtest::scaled(std::chrono::seconds(30));
    // The last event wakes the recorder before the transfer has left the table, so checking at
    // once could fail. The deadline keeps the loop from hanging if it never leaves.
    while (ModuleImpl::instance()->has_transfer("S1") && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    EXPECT_FALSE(ModuleImpl::instance()->has_transfer("S1"));
    http.stop();
}

} // namespace

} // namespace
} // namespace upload_test
