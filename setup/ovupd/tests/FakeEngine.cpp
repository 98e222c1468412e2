/*
 * Records engine calls as text and answers the three stage calls with scripted events from worker
 * threads. Play starts one worker per stage; the worker reports to whatever callback is set when
 * it begins, so SetCallback has to come before the stage calls. One mutex guards the call list,
 * the workers, the callback and the install kind.
 */
#include "setup/ovupd/tests/FakeEngine.h"

#include <algorithm>

FakeEngine::FakeEngine() = default;

FakeEngine::FakeEngine(Script script) : m_script(std::move(script)) {}

void FakeEngine::LocalAppVer(const char* version)
{
    Record(std::string("LocalAppVer ") + (version ? version : "null"));
}

void FakeEngine::SetCallback(Callback callback)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_callback = std::move(callback);
}

void FakeEngine::GetUpgradeType()
{
    Record("GetUpgradeType");
    Play({{kEvtType, m_script.type}}, -1);
}

void FakeEngine::Download(int retries)
{
    Record("Download " + std::to_string(retries));
    Play(m_script.download, -1);
}

void FakeEngine::Install()
{
    Record("Install");
    Play(m_script.install, m_script.installKind);
}

void FakeEngine::Cancel()
{
    // The workers are joined outside the lock, because each one takes m_mutex to start and would
    // otherwise wait forever. Nothing cuts a script short: Cancel returns after the remaining
    // events are reported.
    std::vector<std::thread> workers;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        workers.swap(m_workers);
        m_calls.push_back("Cancel");
    }
    for (std::thread& worker : workers)
        worker.join();
}

int FakeEngine::GetInstallKind() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_installKind;
}

bool FakeEngine::RestartClient()
{
    Record("RestartClient");
    return true;
}

std::vector<std::string> FakeEngine::Calls() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_calls;
}

int FakeEngine::Count(const std::string& call) const
{
    const auto calls = Calls();
    return static_cast<int>(std::count(calls.begin(), calls.end(), call));
}

void FakeEngine::Record(const std::string& call)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_calls.push_back(call);
}

void FakeEngine::Play(Events events, int kindAfter)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_playing;
    m_workers.emplace_back([this, events = std::move(events), kindAfter] {
        Callback callback;
        {
            std::lock_guard<std::mutex> inner(m_mutex);
            callback = m_callback;
            // The kind is set before the events, so a callback can already read it; -1 leaves it
            // alone.
            if (kindAfter >= 0)
                m_installKind = kindAfter;
        }
        // The lock is released by now, so the callback may use Calls or GetInstallKind.
        for (const auto& [type, value] : events)
            if (callback)
                callback(type, value);
        --m_playing;
    });
}
