/*
 * Keeps one idle source for the process, built on the first idleSource() call and handed out by
 * reference until setIdleSource swaps it.
 */
#include "client/app/IdleSource.h"

#include "client/app/InputEventIdleSource.h"
#include "client/app/X11IdleSource.h"

#include <QGuiApplication>

namespace {

std::unique_ptr<IdleSource> g_source;

std::unique_ptr<IdleSource> platformSource()
{
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        if (std::unique_ptr<IdleSource> x11 = X11IdleSource::open(nullptr))
            return x11;
    }
    return std::make_unique<InputEventIdleSource>();
}

} // namespace

IdleSource::~IdleSource() = default;

IdleSource& idleSource()
{
    if (!g_source)
        g_source = platformSource();
    return *g_source;
}

void setIdleSource(std::unique_ptr<IdleSource> source)
{
    // The previous source is destroyed here, which ends references from earlier idleSource()
    // calls.
    g_source = std::move(source);
}
