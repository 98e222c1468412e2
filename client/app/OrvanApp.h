#pragma once

#include <QApplication>

// The application object: one, on main's stack. Construction prepares fonts,
// skin and hot key; run() checks for updates, starts the core, runs the login
// and main-window loop and shuts the core down, closing the account cleanly,
// returning the exit code. SIGTERM, SIGHUP and SIGINT end it the same way.
class OrvanApp : public QApplication {
public:
    // Before the application exists: high-DPI scaling on.
    static void prepareProcess();

    OrvanApp(int& argc, char** argv);
    ~OrvanApp() override;

    // 0 after handing over to the updater; -1 when the version has fewer than
    // three parts or the core cannot start; else the login loop's result.
    int run();

private:
    bool updateCheckWanted() const;
    bool handOverToUpdater() const;
    void installTranslators();
    static void shutDownCore();
    // A stop signal ends the program as the quit command does.
    static void stopOnSignal();

    int& m_argc;
    char** m_argv;
};
