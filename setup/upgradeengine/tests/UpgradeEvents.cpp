/*
 * Records events from any thread under one mutex and lets a test thread wait for them. Add appends
 * and wakes the waiters; WaitFor searches the whole recorded list, so an event that came before
 * the call ends the wait at once. Values, Texts and Has filter the copy taken by All, so each
 * answer reflects one moment.
 */
#include "UpgradeEvents.h"
#include "testing/TestTime.h"

#include <algorithm>
#include <chrono>

void UpgradeEvents::Add(int type, int value, const std::string& text)
{
    // Copied under the lock but called after its release: a hook may then read the events, which
    // locks this non-recursive mutex again, or block without holding up other reporters.
    std::function<void(const Event&)> hook;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_events.push_back({type, value, text});
        hook = m_hook;
    }
    m_cond.notify_all();
    if (hook)
        hook(Event{type, value, text});
}

void UpgradeEvents::SetHook(std::function<void(const Event&)> hook)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_hook = std::move(hook);
}

bool UpgradeEvents::WaitFor(const std::vector<int>& types, int timeoutMs)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_cond.wait_for(lock, ovtest::scaled(std::chrono::milliseconds(timeoutMs)), [&] {
        return std::any_of(m_events.begin(), m_events.end(), [&](const Event& e) {
            return std::find(types.begin(), types.end(), e.type) != types.end();
        });
    });
}

std::vector<UpgradeEvents::Event> UpgradeEvents::All() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_events;
}

std::vector<int> UpgradeEvents::Values(int type) const
{
    std::vector<int> values;
    for (const Event& e : All()) {
        if (e.type == type)
            values.push_back(e.value);
    }
    return values;
}

std::vector<std::string> UpgradeEvents::Texts(int type) const
{
    std::vector<std::string> texts;
    for (const Event& e : All()) {
        if (e.type == type)
            texts.push_back(e.text);
    }
    return texts;
}

bool UpgradeEvents::Has(int type, int value) const
{
    const std::vector<int> values = Values(type);
    return std::find(values.begin(), values.end(), value) != values.end();
}
