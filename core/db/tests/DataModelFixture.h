#pragma once

#include "core/db/OrvanDataModel.h"
#include "core/db/tests/StorageTestSupport.h"
#include "testing/TempDir.h"
#include "testing/TestTime.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace storagetest {

// Stands for the documents folder of the paths table.
inline std::string& BaseFolder()
{
    static std::string base;
    return base;
}

inline std::string DocumentsFolder()
{
    return BaseFolder();
}

// Lets the backup thread take a number of sleep steps, then holds it.
class FakeSleeper {
public:
    void Sleep(const std::atomic<bool>& running)
    {
        std::unique_lock<std::mutex> lock(mutex);
        ++calls;
        changed.notify_all();
        while (permits == 0 && running)
            changed.wait_for(lock, std::chrono::milliseconds(1));
        if (permits > 0)
            --permits;
        else
            ++stops;
    }
    void Advance(int64_t steps)
    {
        std::lock_guard<std::mutex> lock(mutex);
        permits += steps;
        changed.notify_all();
    }
    // Waits until the thread has entered its n-th sleep.
    bool WaitForCalls(int64_t n)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, ovtest::scaled(std::chrono::seconds(10)), [&] { return calls >= n; });
    }
    int64_t Calls()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return calls;
    }
    // Sleeps left because the thread was told to stop.
    int64_t Stops()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return stops;
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    int64_t permits = 0;
    int64_t calls = 0;
    int64_t stops = 0;
};

// A data model over a temporary base folder, with the build's templates and
// the data folder "Orvan".
class DataModelFixture : public StorageLogTest {
protected:
    void SetUp() override
    {
        BaseFolder() = base.path();
        paths.documents = &DocumentsFolder;
        model = std::make_unique<OrvanDataModel>(paths);
        model->SetTemplateDir(BuildTemplateDir());
        model->SetBackupSleeper(
            [this](uint32_t, const std::atomic<bool>& running) { sleeper.Sleep(running); });
        ASSERT_TRUE(model->Init("Orvan"));
    }
    void TearDown() override { model.reset(); }
    std::string dataFolder() const { return base.path() + "/Orvan"; }
    std::string accountFile(const std::string& name) const { return dataFolder() + "/139/" + name; }

    ovtest::TempDir base;
    OSUserPathsApi paths;
    FakeSleeper sleeper;
    std::unique_ptr<OrvanDataModel> model;
};

} // namespace storagetest
