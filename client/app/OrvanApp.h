#pragma once

#include <QApplication>

class StartUpdateCheck;

// The application object: one, on main's stack. Construction prepares fonts,
// skin and hot key; run() starts the core, runs the login and main-window loop
// (the update check runs once the first login window shows) and shuts the core
// down, closing the account cleanly, returning the exit code. SIGTERM, SIGHUP
// and SIGINT end it the same way.
class OrvanApp : public QApplication {
public:
    // Before the application exists: high-DPI scaling on.
    static void prepareProcess();

    OrvanApp(int& argc, char** argv);
    ~OrvanApp() override;

    // 0 after handing over to the updater; else -1 when the version has fewer
    // than three parts or the core cannot start, or the login loop's result.
    int run();

private:
    // From the version split to the core's shut-down; the update check, when
    // wanted, is handed to the login loop.
    int runClient(StartUpdateCheck* updateCheck);
    bool updateCheckWanted() const;
    void installTranslators();
    static void shutDownCore();
    // A stop signal ends the program as the quit command does.
    static void stopOnSignal();

    int& m_argc;
    char** m_argv;
};
