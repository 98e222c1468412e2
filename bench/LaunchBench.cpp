// Launch to the login window: the real Orvan program, started as a user starts
// it, until its first window is mapped and painted, on an X server of this
// benchmark's own (Xvfb with a black root). The baseline is a minimal Qt
// program showing a window with a label, started raster-only as the client
// starts: this benchmark started with --minimal-window. The two take turns;
// each start ends with SIGTERM before the next. A window counts as painted
// once its pixels are no longer all of one colour. Beside the times it prints
// how many libraries each side had loaded when its window was painted.
#include "bench/InTurns.h"
#include "bench/RatioReporter.h"

#include <QApplication>
#include <QLabel>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr const char* kMinimalFlag = "--minimal-window";
constexpr auto kWindowWait = std::chrono::seconds(60);

// Starts as the client starts: its windows in raster only.
int minimalWindow(int argc, char** argv)
{
    QCoreApplication::setAttribute(Qt::AA_ForceRasterWidgets);
    QApplication app(argc, argv);
    QLabel label(QStringLiteral("Minimal window"));
    label.resize(550, 320);
    label.show();
    return app.exec();
}

// Ignores the errors of a window that went away while it was looked at.
int ignoreXError(Display*, XErrorEvent*)
{
    return 0;
}

// Standard output and error go to /dev/null; descriptors opened without
// close-on-exec are inherited.
pid_t spawn(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        bool replaced = false;
        for (const std::string& extra : extraEnv)
            replaced = replaced || entry.compare(0, extra.find('=') + 1, extra, 0, extra.find('=') + 1) == 0;
        if (!replaced)
            env.push_back(entry);
    }
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const int devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
    posix_spawn_file_actions_adddup2(&actions, devNull, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, devNull, STDERR_FILENO);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(devNull);
    return pid;
}

void stop(pid_t pid)
{
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    for (int i = 0; i < 1000; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            return;
        usleep(10000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// The shared libraries mapped into the process, counted once each.
size_t librariesOf(pid_t pid)
{
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::set<std::string> libraries;
    for (std::string line; std::getline(maps, line);) {
        const size_t path = line.find('/');
        if (path != std::string::npos && line.find(".so", path) != std::string::npos)
            libraries.insert(line.substr(path));
    }
    return libraries.size();
}

struct XServer {
    pid_t server = -1;
    std::string display;
    Display* dpy = nullptr;
    std::string home;

    bool start()
    {
        int fds[2];
        if (pipe(fds) != 0)
            return false;
        fcntl(fds[0], F_SETFD, FD_CLOEXEC);
        server = spawn({"/usr/bin/Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x800x24",
                        "-br", "-nolisten", "tcp", "-noreset"},
                       {});
        close(fds[1]);
        char number[32] = {};
        size_t got = 0;
        pollfd p{fds[0], POLLIN, 0};
        while (got < sizeof number - 1 && poll(&p, 1, 30000) > 0) {
            const ssize_t n = read(fds[0], number + got, sizeof number - 1 - got);
            if (n <= 0 || std::memchr(number, '\n', got + size_t(n)))
                break;
            got += size_t(n);
        }
        close(fds[0]);
        display = ":" + std::to_string(std::atoi(number));
        dpy = server > 0 && number[0] ? XOpenDisplay(display.c_str()) : nullptr;
        if (!dpy)
            return false;
        XSetErrorHandler(ignoreXError);
        XSelectInput(dpy, DefaultRootWindow(dpy), SubstructureNotifyMask);
        char folder[] = "/tmp/orvan-launch-XXXXXX";
        if (!mkdtemp(folder))
            return false;
        home = folder;
        return true;
    }
    ~XServer()
    {
        if (dpy)
            XCloseDisplay(dpy);
        stop(server);
        if (!home.empty())
            std::filesystem::remove_all(home);
    }

    // The next top-level window of at least 100x100 mapped, or 0.
    Window nextMapped(Clock::time_point deadline)
    {
        for (;;) {
            while (XPending(dpy)) {
                XEvent event;
                XNextEvent(dpy, &event);
                if (event.type != MapNotify || event.xmap.event != DefaultRootWindow(dpy))
                    continue;
                XWindowAttributes attributes;
                if (XGetWindowAttributes(dpy, event.xmap.window, &attributes) && attributes.width >= 100 &&
                    attributes.height >= 100)
                    return event.xmap.window;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0)
                return 0;
            pollfd p{ConnectionNumber(dpy), POLLIN, 0};
            poll(&p, 1, int(left.count()));
        }
    }

    bool painted(Window window)
    {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(dpy, window, &attributes))
            return false;
        XImage* image =
            XGetImage(dpy, window, 0, 0, unsigned(attributes.width), unsigned(attributes.height), AllPlanes, ZPixmap);
        if (!image)
            return false;
        const unsigned long first = XGetPixel(image, 0, 0);
        bool differs = false;
        for (int y = 0; y < image->height && !differs; y += 2) {
            for (int x = 0; x < image->width && !differs; x += 2)
                differs = XGetPixel(image, x, y) != first;
        }
        XDestroyImage(image);
        return differs;
    }

    // From the start of the program to its window painted; zero when it
    // showed none in time. *libraries: those loaded when it was painted.
    Clock::duration launch(const std::vector<std::string>& args, size_t* libraries)
    {
        XSync(dpy, True); // events of earlier starts are dropped
        const auto start = Clock::now();
        const pid_t pid = spawn(args, {"DISPLAY=" + display, "HOME=" + home, "QT_QPA_PLATFORM=xcb",
                                       "QTWEBENGINE_DISABLE_SANDBOX=1"});
        Clock::duration took{};
        const auto deadline = start + kWindowWait;
        if (const Window window = pid > 0 ? nextMapped(deadline) : 0) {
            while (Clock::now() < deadline) {
                if (painted(window)) {
                    took = Clock::now() - start;
                    *libraries = librariesOf(pid);
                    break;
                }
                usleep(500);
            }
        }
        stop(pid);
        return took;
    }
};

XServer* g_screen = nullptr;
std::string g_self;
size_t g_orvanLibraries = 0;
size_t g_qtLibraries = 0;

void BM_LaunchToLoginWindow(benchmark::State& state)
{
    const auto side = [&](const std::vector<std::string>& args) {
        size_t& libraries = args[0] == g_self ? g_qtLibraries : g_orvanLibraries;
        const Clock::duration took = g_screen->launch(args, &libraries);
        if (took == Clock::duration{})
            state.SkipWithError(("no window painted by " + args[0]).c_str());
        return took;
    };
    orvanbench::TimeOwnInTurns(
        state, "orvan", [&] { return side({ORVAN_PROGRAM}); }, "qt", [&] { return side({g_self, kMinimalFlag}); });
}
BENCHMARK(BM_LaunchToLoginWindow)->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], kMinimalFlag) == 0)
        return minimalWindow(argc, argv);
    g_self = std::filesystem::canonical("/proc/self/exe").string();
    XServer screen;
    if (!screen.start()) {
        std::fprintf(stderr, "no X server: Xvfb did not start\n");
        return 1;
    }
    g_screen = &screen;
    orvanbench::Initialize(&argc, argv);
    orvanbench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const std::string name = "BM_LaunchToLoginWindow/iterations:10";
    const double orvan = reporter.counterOf(name, "orvan_us") / 1000;
    const double qt = reporter.counterOf(name, "qt_us") / 1000;
    if (qt > 0) {
        std::printf("launch to a window painted: Orvan's login window %.0f ms, a minimal Qt window %.0f ms\n",
                    orvan, qt);
        std::printf("libraries loaded when the window is painted: Orvan %zu, a minimal Qt window %zu\n",
                    g_orvanLibraries, g_qtLibraries);
    }
    orvanbench::PrintAgainstGoal("launch to the login window painted", "median", orvan, 300, " ms");
    orvanbench::PrintAgainstGoal("launch to the login window against a minimal Qt window started raster-only",
                                 "time ratio", reporter.counterOf(name, "ratio"), 1.3);
    benchmark::Shutdown();
    return 0;
}
