/*
 * Keeps one process-wide record of the current account, strategy and step, and of the accounts
 * left behind. The Enter functions change the position and tell the listener, while LeaveBehind
 * and TakeLeftBehind fill and empty the list. One mutex guards it all.
 */
#include "migrate/strategy/MigProgress.h"

#include "migrate/strategy/MigFiles.h"

#include <algorithm>
#include <mutex>
#include <utility>

namespace MigProgress {

namespace {

struct State {
    std::mutex mutex;
    Listener listener;
    std::string account;
    std::string strategy;
    std::string step;
    std::vector<LeftBehind> leftBehind;
};

State& state()
{
    static State instance;
    return instance;
}

// The caller must hold the mutex. The listener runs under it, so it must not call back into these
// functions: the mutex is not recursive and would deadlock.
void tell(State& s)
{
    if (s.listener)
        s.listener(s.account, s.step.empty() ? s.strategy : s.strategy + " " + s.step);
}

} // namespace

void SetListener(Listener listener)
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.mutex);
    s.listener = std::move(listener);
}

void EnterAccount(const std::string& accountFolder, const std::string& strategy)
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.mutex);
    s.account = MigFiles::baseName(accountFolder);
    s.strategy = strategy;
    // A step of the previous account must not be reported for the new one.
    s.step.clear();
    tell(s);
}

void EnterStep(const std::string& step)
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.mutex);
    s.step = step;
    tell(s);
}

void LeaveBehind(const std::string& accountFolder, const std::string& why)
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.mutex);
    const std::string account = MigFiles::baseName(accountFolder);
    // Accounts are matched by folder name alone, and the first reason recorded stays.
    const bool known = std::any_of(s.leftBehind.begin(), s.leftBehind.end(),
                                   [&](const LeftBehind& left) { return left.account == account; });
    if (known)
        return;
    std::string step = why;
    // Without a reason the current position is used: strategy "S" at step "1002.db3" gives "S
    // 1002.db3".
    if (step.empty())
        step = s.step.empty() ? s.strategy : s.strategy + " " + s.step;
    s.leftBehind.push_back({account, step});
}

std::vector<LeftBehind> TakeLeftBehind()
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.mutex);
    // The exchange empties the list, so an account is handed out once.
    return std::exchange(s.leftBehind, {});
}

} // namespace MigProgress
