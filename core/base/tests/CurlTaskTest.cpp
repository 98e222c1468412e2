/*
 * Runs request tasks against a local fake HTTP server and checks the result of Run, the reply it
 * keeps and what a failure writes to the log. The suite sets up the log directory, curl's global
 * state and the log switch once, while each test gets a fresh temp directory and server. The log
 * file is shared by the whole suite, so tests search it for their own lines or compare it before
 * and after. The last test hands a derived task to a thread pool and waits for its reply.
 */
#include "core/base/CurlTask.h"

#include "core/base/CurlHttpClient.h"
#include "core/base/LogWriter.h"
#include "core/base/ThreadPoolV2.h"
#include "sdk/core/manager/imanager.h"
#include "testing/LogReader.h"
#include "testing/TempDir.h"
#include "testing/TestTime.h"
#include "testing/net/FakeHttpServer.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

namespace curl_task_test {

namespace {

using namespace ovtest;

class CurlTaskTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_logDir = new TempDir;
        manager()->init(s_logDir->path().c_str(), 7);
        CurlHttpClient::GlobalInit();
        LogWriter::Instance().SetLogSwitch(true);
    }
    static void TearDownTestSuite()
    {
        LogWriter::Instance().SetLogSwitch(false);
        CurlHttpClient::GlobalCleanup();
        delete s_logDir;
        s_logDir = nullptr;
    }
    static std::string logText() { return readFile(s_logDir->file("OrvanCore.log")); }
    static std::vector<std::string> logLines() { return readLogLines(s_logDir->file("OrvanCore.log")); }

    // Starts a server only to obtain a port, then stops it, so that nothing listens at the
    // returned URL. Connecting there gives curl error 7, which the failed POST test looks for.
    std::string closedUrl()
    {
        FakeHttpServer closed;
        const std::string url = closed.url("/cms");
        closed.stop();
        return url;
    }

    static TempDir* s_logDir;
    TempDir dir;
    FakeHttpServer server;
};

TempDir* CurlTaskTest::s_logDir = nullptr;

TEST_F(CurlTaskTest, taskWithoutRequestSucceeds)
{
    CurlTask task;
    const std::string before = logText();
    EXPECT_TRUE(task.Run());
    EXPECT_EQ(logText(), before);
    EXPECT_EQ(server.connections(), 0);
}

TEST_F(CurlTaskTest, postKeepsReply)
{
    HttpReply reply;
    reply.body = "{\"url\":\"http://files/9\"}";
    server.enqueue(reply);
    CurlTask task;
    task.SetPost("{\"a\":1}", server.url("/cms"));
    EXPECT_TRUE(task.Run());
    EXPECT_EQ(task.ReplyText(), "{\"url\":\"http://files/9\"}");
    EXPECT_EQ(server.requests().at(0).body, "{\"a\":1}");
}

TEST_F(CurlTaskTest, failedPostIsLoggedWithSecretsMasked)
{
    CurlTask task;
    task.SetPost("{\"mobile\":\"138\",\"passwd\":\"digest-4711\"}", closedUrl());
    EXPECT_FALSE(task.Run());
    const auto lines = logLines();
    EXPECT_TRUE(logHasLine(lines, {"[ERROR] - curl task failed, curl error code: 7"}));
    EXPECT_TRUE(logHasLine(lines, {"POST, data: {\"mobile\":\"138\",\"passwd\":\"***\"}, recv: "}));
    // Searching the whole log rather than the matched line also catches the password in any other
    // line.
    EXPECT_EQ(logText().find("digest-4711"), std::string::npos);
}

TEST_F(CurlTaskTest, failedDownloadLeavesNoFileAndLogsCodeAndUrl)
{
    HttpReply notFound;
    notFound.status = 404;
    notFound.body = "missing";
    server.enqueue(notFound);
    CurlTask task;
    const std::string path = dir.file("photo.png");
    task.SetDownload(path, server.url("/p?uid=3&token=tk-99"));
    EXPECT_FALSE(task.Run());
    EXPECT_FALSE(fileExists(path));
    EXPECT_EQ(task.FilePath(), path);
    const auto lines = logLines();
    // Code 22 is curl's error for an HTTP status of 400 or above, so the 404 counts as a failed
    // transfer and its body "missing" must not end up as the photo.
    EXPECT_TRUE(logHasLine(lines, {"curl task failed, curl error code: 22"}));
    // Only the token's value is masked; uid=3 stays readable in the logged URL.
    EXPECT_TRUE(
        logHasLine(lines, {"DOWNLOAD, path: " + path + ", url: " + server.url("/p?uid=3&token=***")}));
    EXPECT_EQ(logText().find("tk-99"), std::string::npos);
}

TEST_F(CurlTaskTest, uploadOfMissingFileIsLogged)
{
    CurlTask task;
    const std::string path = dir.file("none.jpg");
    task.SetUpload(path, server.url("/up"));
    EXPECT_FALSE(task.Run());
    // curl's own result codes are not negative, so -1 stands apart from them; here the file to
    // send does not exist.
    EXPECT_TRUE(logHasLine(logLines(), {"curl task failed, curl error code: -1"}));
    EXPECT_TRUE(logHasLine(logLines(), {"UPLOAD, path: " + path + ", recv: "}));
}

// A derived task as the managers write them: run the request, then use the reply.
class ReplyCollector : public CurlTask {
public:
    // Keeps references only, so the mutex, the condition and the string must outlive the task's
    // run.
    ReplyCollector(std::mutex& mutex, std::condition_variable& done, std::string& out)
        : m_mutex(mutex), m_done(done), m_out(out)
    {}
    bool Run() override
    {
        const bool ok = CurlTask::Run();
        // Taken after the request has finished, so the lock is not held during the transfer. The
        // waiting test reads the string under the same mutex.
        std::lock_guard<std::mutex> lock(m_mutex);
        // The waiter wakes on a non-empty string, so a failed request must also store some text or
        // the wait would run to its timeout.
        m_out = ok ? ReplyText() : "failed";
        m_done.notify_all();
        return ok;
    }

private:
    std::mutex& m_mutex;
    std::condition_variable& m_done;
    std::string& m_out;
};

TEST_F(CurlTaskTest, derivedTaskRunsOnThePool)
{
    writeFile(dir.file("a.txt"), "attachment");
    HttpReply reply;
    reply.body = "http://files/a.txt";
    server.enqueue(reply);
    // These three are declared before the pool and so destroyed after it, even when the ASSERT
    // below returns early.
    std::mutex mutex;
    std::condition_variable done;
    std::string out;
    ThreadPoolV2 pool(2);
    auto* task = new ReplyCollector(mutex, done, out);
    task->SetUpload(dir.file("a.txt"), server.url("/up"));
    pool.AddTask(task);
    std::unique_lock<std::mutex> lock(mutex);
    // The predicate is checked before waiting, so a task that finished and notified earlier is not
    // missed.
    ASSERT_TRUE(done.wait_for(lock, ovtest::scaled(std::chrono::seconds(10)), [&] { return !out.empty(); }));
    EXPECT_EQ(out, "http://files/a.txt");
    lock.unlock();
    pool.Stop();
    pool.Join();
}

} // namespace

} // namespace curl_task_test
