#pragma once

#include "setup/dx/dxUser.h"

#include <map>
#include <memory>
#include <mutex>
#include <vector>

class dxNativeWindow;

// The native window layer's process-wide state; the window map and the
// classes are guarded by the mutex, the rest belongs to the GUI thread.
struct dxUserState {
    static dxUserState& Instance();

    // The window when it belongs to the calling thread.
    dxNativeWindow* Find(dxHwnd hwnd);
    // The thread that owns the window, of any thread; false when there is no such window.
    bool OwnerThread(dxHwnd hwnd, std::thread::id& thread);
    std::vector<dxHwnd> ThreadWindows();

    std::mutex mutex;
    std::map<std::string, dxWndProc> classes;
    std::map<dxHwnd, std::unique_ptr<dxNativeWindow>> windows;
    dxHwnd lastHandle = 0;
    dxHwnd active = 0;
    dxHwnd focus = 0;
    dxDisplay* display = nullptr;
    dxUser::Clock clock;
    dxRect workArea{0, 0, 1280, 800};
};
