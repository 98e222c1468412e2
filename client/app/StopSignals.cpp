/*
 * Carries a signal from its handler into the event loop through a non-blocking pipe. The handler
 * writes the signal number as one byte, and a notifier on the read end has readSignal emit it. The
 * pipe and the former actions are globals because a signal handler is given no object.
 */
#include "client/app/StopSignals.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace {

const int kStopSignals[] = {SIGTERM, SIGHUP, SIGINT};
const int kStopSignalCount = sizeof kStopSignals / sizeof kStopSignals[0];

int g_pipe[2] = {-1, -1};
struct sigaction g_former[kStopSignalCount];

void onSignal(int number)
{
    // write may change errno, which the interrupted code may be about to read.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    // A full pipe already holds a request: nothing is lost.
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}

void closePipe()
{
    for (int& end : g_pipe) {
        if (end >= 0)
            ::close(end);
        end = -1;
    }
}

} // namespace

StopSignals::StopSignals(QObject* parent) : QObject(parent)
{
    // An open pipe means another watcher is active. This one then gets no notifier, so its
    // destructor leaves the other's pipe and handlers alone.
    if (g_pipe[0] >= 0 || ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    struct sigaction action = {};
    action.sa_handler = &onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < kStopSignalCount; ++i)
        sigaction(kStopSignals[i], &action, &g_former[i]);
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &StopSignals::readSignal);
}

StopSignals::~StopSignals()
{
    if (!m_notifier)
        return;
    // The former actions return before the pipe closes, so later signals no longer go to onSignal.
    for (int i = 0; i < kStopSignalCount; ++i)
        sigaction(kStopSignals[i], &g_former[i], nullptr);
    // The notifier, a child, goes after this body: it watches the pipe no more.
    m_notifier->setEnabled(false);
    closePipe();
}

void StopSignals::readSignal()
{
    unsigned char byte = 0;
    // Empties the pipe; once nothing is left, the non-blocking read returns -1.
    while (::read(g_pipe[0], &byte, 1) == 1)
        emit stopRequested(byte);
}
