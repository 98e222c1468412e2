#pragma once

#include <functional>

namespace ovtest {

// Runs the application's event loop (QApplication::exec, as the program's
// login loop does) with step run first from inside it, until something ends
// the loop; the loop's result, or -1 when nothing ended it within boundMs.
// Objects deleted later are freed before it returns.
int runAppLoop(const std::function<void()>& step, int boundMs = 20000);

} // namespace ovtest
