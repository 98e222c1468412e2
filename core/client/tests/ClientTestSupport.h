#pragma once

#include "core/client/OrvanClient.h"
#include "core/client/OrvanEvent.h"
#include "core/client/ProgramDir.h"
#include "core/client/XdgUserPaths.h"
#include "core/filetransfer/FileMngr.h"
#include "core/im/IMClient.h"
#include "testing/TempDir.h"
#include "testing/base/PoolDrain.h"
#include "testing/im/FastImSettings.h"

#include "common/util/OHelperFile.h"
#include "testing/TestTime.h"

#include <gtest/gtest.h>
#include <json/json.h>
#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace clienttest {

using ovtest::DrainPool;
using ovtest::FastImSettings;

struct EventDeleter {
    void operator()(OrvanEvent* event) const { event->Delete(); }
};
using EventPtr = std::unique_ptr<OrvanEvent, EventDeleter>;

// A client as the GUI makes one: it keeps every event it receives, from any
// thread, and lets the test wait for them.
class RecordingClient : public OrvanClient {
public:
    // The IM session's threads start when it is first used and read their
    // limits at once (a keep-alive tick of a second by default, which the
    // destructor's Join would sit out): the short limits go in before Init.
    explicit RecordingClient(const OSUserPathsApi& paths) : OrvanClient(paths)
    {
        const IMClientSettings fast = FastImSettings();
        IMClient::Instance()->SetSettings(fast);
    }
    // The GUI stops the IM session before it destroys the client; the worker
    // pool stays, for the next test.
    ~RecordingClient() override
    {
        // Transfers report here until they end: before the events go.
        if (FileMngr* files = FTMngr())
            files->endAll();
        DrainPool();
        IMClient::Instance()->Shutdown();
        IMClient::Instance()->Join();
    }

    void NotifyEvent(OrvanEvent* event) override
    {
        if (!event)
            return;
        if (onEvent)
            onEvent(*event);
        std::lock_guard<std::mutex> lock(m_mutex);
        const int type = event->Type();
        m_events.emplace_back(event);
        const size_t arrived = ++m_counts[type];
        // Waiters wake only once their count is reached, not for every event.
        for (const Waiter& wait : m_waits) {
            if (wait.type == type && wait.count == arrived) {
                m_arrived.notify_all();
                break;
            }
        }
    }
    // Runs first on each event, on the thread that raised it: the earliest a
    // GUI could react to it. Set before the session starts.
    std::function<void(const OrvanEvent&)> onEvent;

    // Waits until count events of the type arrived; true when they did.
    bool waitFor(int type, size_t count = 1, int timeoutMs = 5000)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        const auto wait = m_waits.insert(m_waits.end(), Waiter{type, count});
        const bool arrived = m_arrived.wait_for(lock, ovtest::scaled(std::chrono::milliseconds(timeoutMs)),
                                                [&] { return countUnlocked(type) >= count; });
        m_waits.erase(wait);
        return arrived;
    }
    size_t count(int type)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return countUnlocked(type);
    }
    // The events of one type in arrival order, as their class.
    template <typename T = OrvanEvent> std::vector<T*> events(int type)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<T*> out;
        for (const EventPtr& e : m_events) {
            if (e->Type() == type)
                out.push_back(dynamic_cast<T*>(e.get()));
        }
        return out;
    }
    std::vector<int> types()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<int> out;
        for (const EventPtr& e : m_events)
            out.push_back(e->Type());
        return out;
    }
    void clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_events.clear();
        m_counts.clear();
    }

    using OrvanClient::DataModel;
    using OrvanClient::FileServerUrl;
    using OrvanClient::IMServerIp;
    using OrvanClient::IMServerPort;
    using OrvanClient::SetFileServer;
    using OrvanClient::SetIMServer;
    using OrvanClient::UploadAudioUrl;

private:
    struct Waiter {
        int type;
        size_t count;
    };

    size_t countUnlocked(int type) const
    {
        const auto found = m_counts.find(type);
        return found == m_counts.end() ? 0 : found->second;
    }

    std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::vector<EventPtr> m_events;
    std::map<int, size_t> m_counts; // events of each type in m_events
    std::list<Waiter> m_waits;      // of the threads in waitFor
};

// The documents folder the tests' folder table names.
inline std::string& DocumentsDir()
{
    static std::string dir;
    return dir;
}

inline std::string TestDocuments()
{
    return DocumentsDir();
}

inline OSUserPathsApi TestPaths()
{
    OSUserPathsApi paths = XdgUserPathsApi();
    paths.documents = &TestDocuments;
    return paths;
}

// A program folder with "config/app.cfg" and a documents folder, both fresh.
class ClientFolders {
public:
    explicit ClientFolders(const std::string& cmsUrl)
    {
        ::mkdir(program.file("config").c_str(), 0755);
        config["cms_url"] = cmsUrl;
        config["web_url"] = "http://web.test";
        config["data_folder_name"] = "Orvan";
        ovtest::writeFile(program.file("config/app.cfg"), config.toStyledString());
        copyTemplates();
        SetProgramDir(program.path());
        DocumentsDir() = documents.path();
    }
    ~ClientFolders()
    {
        SetProgramDir("");
        DocumentsDir().clear();
    }
    // The client started next trusts this CA file ("tls_ca_file").
    void trustCa(const std::string& caFile)
    {
        config["tls_ca_file"] = caFile;
        ovtest::writeFile(program.file("config/app.cfg"), config.toStyledString());
    }
    std::string dataFolder() const { return documents.file("Orvan"); }
    std::string accountFolder(const std::string& account) const { return dataFolder() + "/" + account; }

    // The template databases that the build puts beside the programs.
    void copyTemplates()
    {
        const char* binary = std::getenv("ORVAN_TEST_BINARY_DIR");
        const std::string bin =
            binary ? std::string(binary) + "/bin"
                   : OHelper::GetParentPath(OHelper::GetParentPath(OHelper::GetModuleDir())) + "/bin";
        for (const std::string& file : OHelper::ListDirectory(bin)) {
            if (OHelper::GetFileExt(file) == ".db3")
                OHelper::FileCopy(file, program.file(OHelper::GetFileName(file)));
        }
    }

    ovtest::TempDir program;
    ovtest::TempDir documents;
    Json::Value config{Json::objectValue};
};

} // namespace clienttest
