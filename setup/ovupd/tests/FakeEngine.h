#pragma once

#include "setup/ovupd/IUpgradeEngine.h"

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// An engine that plays a script: each stage runs on a worker of its own and
// reports its events in order, as the real engine's workers do.
class FakeEngine : public IUpgradeEngine {
public:
    using Events = std::vector<std::pair<int, int>>;
    struct Script {
        int type = 1;
        Events download;
        Events install;
        int installKind = 0; // after the install stage
    };

    FakeEngine();
    explicit FakeEngine(Script script);
    ~FakeEngine() override { Cancel(); }

    void LocalAppVer(const char* version) override;
    void SetCallback(Callback callback) override;
    void GetUpgradeType() override;
    void Download(int retries) override;
    void Install() override;
    void Cancel() override;
    int GetInstallKind() const override;
    bool RestartClient() override;

    std::vector<std::string> Calls() const;
    int Count(const std::string& call) const;
    // Workers still reporting their events.
    int Playing() const { return m_playing; }

private:
    void Record(const std::string& call);
    void Play(Events events, int kindAfter);

    Script m_script;
    mutable std::mutex m_mutex;
    std::vector<std::string> m_calls;
    std::vector<std::thread> m_workers;
    Callback m_callback;
    int m_installKind = 0;
    std::atomic<int> m_playing{0};
};
