#pragma once

#include <functional>
#include <string>
#include <vector>

// Where the migration is (the account and its step), and the accounts it left
// for the next run, for the progress window. Called on the migration thread.
namespace MigProgress {

// Told the account's folder name and the step on every change; null: nobody.
using Listener = std::function<void(const std::string& account, const std::string& step)>;
void SetListener(Listener listener);

// A strategy starts on an account; its steps follow.
void EnterAccount(const std::string& accountFolder, const std::string& strategy);
void EnterStep(const std::string& step);

// The account stays as it is until the next run; why, or else the step it was on.
void LeaveBehind(const std::string& accountFolder, const std::string& why = std::string());

struct LeftBehind {
    std::string account; // the folder's name
    std::string step;
};
// The accounts left behind since the last call, each once, in order.
std::vector<LeftBehind> TakeLeftBehind();

} // namespace MigProgress
