/*
 * Turns a fatal signal into a report file and a callback, then lets the signal end the process. A
 * signal handler is a plain function without an object, so the constructor copies its settings
 * into file-wide variables and only then takes the signals. On a signal, a fresh id names the
 * report, the report is written, and the callback learns whether its file could be opened. The
 * destructor undoes this in the same order: signals first, then the callback.
 */
#include "client/app/CrashSignalHandler.h"

#include "client/app/SignalSafe_p.h"

#include <atomic>
#include <climits>
#include <csignal>
#include <ctime>
#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

const int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP};
const int kCrashSignalCount = sizeof kCrashSignals / sizeof kCrashSignals[0];
const int kMaxFrames = 64;

// The installed handler's settings, fixed before the signals are taken.
char g_folder[PATH_MAX];
char g_handlerVersion[64];
CrashSignalHandler::Callback g_callback = nullptr;
void* g_context = nullptr;
// Entry i holds the earlier action of kCrashSignals[i]; constructor and destructor rely on the two
// arrays matching.
struct sigaction g_previous[kCrashSignalCount];
std::atomic<bool> g_handling{false};
// Room to run on when the stack itself overflowed.
alignas(16) char g_altStack[64 * 1024];

// Groups the digits 8-4-4-4-12: 32 hex digits, 4 dashes and the ending zero fill the 37 characters
// exactly. A byte 0x3f gives "3f", high half first.
void formatId(const unsigned char bytes[16], char id[37])
{
    const char hex[] = "0123456789abcdef";
    int n = 0;
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            id[n++] = '-';
        id[n++] = hex[bytes[i] >> 4];
        id[n++] = hex[bytes[i] & 15];
    }
    id[n] = '\0';
}

void newId(char id[37])
{
    unsigned char bytes[16] = {};
    const int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    // A short read counts as failure, and the fallback below then overwrites all 16 bytes.
    const bool random = fd >= 0 && ::read(fd, bytes, sizeof bytes) == static_cast<ssize_t>(sizeof bytes);
    if (fd >= 0)
        ::close(fd);
    if (!random) {
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        const unsigned long mix[2] = {static_cast<unsigned long>(now.tv_sec) ^
                                          static_cast<unsigned long>(::getpid()),
                                      static_cast<unsigned long>(now.tv_nsec)};
        // Bytes 0 to 7 come from the first word and 8 to 15 from the second, lowest byte first: i
        // = 10 takes mix[1] >> 16.
        for (int i = 0; i < 16; ++i)
            bytes[i] = static_cast<unsigned char>(mix[i / 8] >> (8 * (i % 8)));
    }
    formatId(bytes, id);
}

bool writeReport(const char* id, int signal)
{
    SignalSafeText path;
    path.append(g_folder).append("/").append(id).append(".dmp");
    const int fd = ::open(path.data, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    SignalSafeText head;
    head.append("Orvan crash report\nversion: ").append(g_handlerVersion).append("\nsignal: ").appendNumber(signal);
    head.append("\npid: ").appendNumber(::getpid()).append("\n\nbacktrace:\n");
    writeSignalSafe(fd, head.data, head.size);
    void* frames[kMaxFrames];
    ::backtrace_symbols_fd(frames, ::backtrace(frames, kMaxFrames), fd);
    ::close(fd);
    return true;
}

void restoreDefault(int signal)
{
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    ::sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
}

void onSignal(int signal, siginfo_t*, void*)
{
    // Only the first signal reports. A crash in another thread meanwhile, or a different fatal
    // signal raised by the reporting itself, goes straight to the default action instead of
    // starting a second report.
    if (!g_handling.exchange(true)) {
        char id[37];
        newId(id);
        const bool written = writeReport(id, signal);
        if (g_callback)
            g_callback(g_folder, id, written, g_context);
    }
    // Let the signal end the process when this handler returns.
    restoreDefault(signal);
    ::raise(signal);
}

} // namespace

CrashSignalHandler::CrashSignalHandler(const std::string& dumpFolder, const std::string& version,
                                       Callback callback, void* context)
{
    copySignalSafe(g_folder, sizeof g_folder, dumpFolder.c_str());
    copySignalSafe(g_handlerVersion, sizeof g_handlerVersion, version.c_str());
    g_callback = callback;
    g_context = context;
    g_handling = false;
    // The first backtrace loads what it needs; do that now, not on a signal.
    void* frame[1];
    ::backtrace(frame, 1);
    // An alternate stack belongs to the thread that sets it, here the one that constructs the
    // handler.
    stack_t stack{};
    stack.ss_sp = g_altStack;
    stack.ss_size = sizeof g_altStack;
    ::sigaltstack(&stack, nullptr);
    struct sigaction action {};
    action.sa_sigaction = onSignal;
    // Without SA_ONSTACK the alternate stack would stay unused, and an overflowed stack would
    // leave the handler no room to run.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    ::sigemptyset(&action.sa_mask);
    for (int i = 0; i < kCrashSignalCount; ++i)
        ::sigaction(kCrashSignals[i], &action, &g_previous[i]);
}

CrashSignalHandler::~CrashSignalHandler()
{
    for (int i = 0; i < kCrashSignalCount; ++i)
        ::sigaction(kCrashSignals[i], &g_previous[i], nullptr);
    g_callback = nullptr;
    g_context = nullptr;
}
