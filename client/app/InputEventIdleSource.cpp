/*
 * Measures idle time by stamping the tick clock when the application-wide filter sees an input
 * event, and subtracting that stamp from the current tick on demand.
 */
#include "client/app/InputEventIdleSource.h"

#include "common/util/OHelperTime.h"

#include <QCoreApplication>
#include <QEvent>

namespace {

bool isInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
        return true;
    default:
        return false;
    }
}

} // namespace

InputEventIdleSource::InputEventIdleSource() : m_lastInputMs(OHelper::GetTickMs())
{
    // Without an application object no filter is installed, and the idle time just grows from
    // construction.
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(this);
}

InputEventIdleSource::~InputEventIdleSource() = default;

uint32_t InputEventIdleSource::idleMs()
{
    return uint32_t(OHelper::GetTickMs() - m_lastInputMs);
}

bool InputEventIdleSource::eventFilter(QObject* watched, QEvent* event)
{
    if (isInput(event->type()))
        m_lastInputMs = OHelper::GetTickMs();
    // The base filter returns false, so the event still reaches its receiver.
    return QObject::eventFilter(watched, event);
}
