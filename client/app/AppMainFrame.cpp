#include "client/app/AppMainFrame.h"

#include <QApplication>

#include <memory>

namespace {

std::unique_ptr<AppMainFrame> g_frame;

} // namespace

AppMainFrame* AppMainFrame::instance(bool create)
{
    if (!g_frame && create)
        g_frame.reset(new AppMainFrame());
    return g_frame.get();
}

AppMainFrame::~AppMainFrame() = default;

int AppMainFrame::run()
{
    int result = 0;
    while (execLogin() == 1) {
        result = QApplication::exec();
        if (result != 1)
            break;
    }
    // The frame ends with its run.
    const std::unique_ptr<AppMainFrame> self = std::move(g_frame);
    return result;
}

int AppMainFrame::execLogin()
{
    // The login window comes with the sign-in work; until then the program
    // ends as when the first login window is closed.
    return 0;
}
