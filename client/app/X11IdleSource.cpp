/*
 * Asks the X server how long ago the last input came. open() hands out a source only when the
 * connection, the extension and the info block are all there, so idleMs() needs no null checks.
 */
#include "client/app/X11IdleSource.h"

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

struct X11IdleSource::Impl {
    ~Impl()
    {
        // Either pointer may be null here, because open() drops a half-built Impl when a step
        // fails.
        if (info)
            XFree(info);
        if (display)
            XCloseDisplay(display);
    }

    Display* display = nullptr;
    XScreenSaverInfo* info = nullptr;
};

std::unique_ptr<X11IdleSource> X11IdleSource::open(const char* displayName)
{
    auto impl = std::make_unique<Impl>();
    impl->display = XOpenDisplay(displayName);
    if (!impl->display)
        return nullptr;
    int eventBase = 0;
    int errorBase = 0;
    if (!XScreenSaverQueryExtension(impl->display, &eventBase, &errorBase))
        return nullptr;
    impl->info = XScreenSaverAllocInfo();
    if (!impl->info)
        return nullptr;
    return std::unique_ptr<X11IdleSource>(new X11IdleSource(std::move(impl)));
}

X11IdleSource::X11IdleSource(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

X11IdleSource::~X11IdleSource() = default;

uint32_t X11IdleSource::idleMs()
{
    Display* display = m_impl->display;
    // A failed query reads as input just now, so it cannot make the user look idle.
    if (!XScreenSaverQueryInfo(display, DefaultRootWindow(display), m_impl->info))
        return 0;
    // The count of milliseconds is cut to 32 bits, which wrap after about 49.7 days.
    return uint32_t(m_impl->info->idle);
}
