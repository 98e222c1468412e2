#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

// The events an engine reported, in order, from whichever thread.
class UpgradeEvents {
public:
    struct Event {
        int type;
        int value;
        std::string text;
    };

    // Records the event, then runs the hook, if any, on the reporting thread.
    void Add(int type, int value, const std::string& text);
    void SetHook(std::function<void(const Event&)> hook);
    // Waits until an event of one of these types arrived; false when the time ran out.
    bool WaitFor(const std::vector<int>& types, int timeoutMs);
    std::vector<Event> All() const;
    // Values of the events of that type.
    std::vector<int> Values(int type) const;
    std::vector<std::string> Texts(int type) const;
    bool Has(int type, int value) const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_cond;
    std::vector<Event> m_events;
    std::function<void(const Event&)> m_hook;
};
