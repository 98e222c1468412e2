#pragma once

#include <QObject>

#include <thread>

// The update check of a start (checkForUpdate), run once the first login
// window has painted, on a thread of its own: the window need wait neither
// for libcurl to load nor for the management server. A newer version hands
// over to the updater (launchUpdater) on the GUI thread; the program then ends
// instead of going on to a main window. GUI thread.
class StartUpdateCheck : public QObject {
    Q_OBJECT
public:
    StartUpdateCheck();
    // Waits for a check still running (its request is bounded by its time-out).
    ~StartUpdateCheck() override;

    // Starts the check; later calls do nothing.
    void start();
    // Runs events until the check has answered, starting it first when it
    // was not; true when the updater was started.
    bool waitForAnswer();
    bool handedOver() const { return m_handedOver; }

signals:
    // The updater was started: the program is to end.
    void handedOverToUpdater();

private:
    void onAnswer(int result);

    std::thread m_thread;
    bool m_started = false;
    bool m_answered = false;
    bool m_handedOver = false;
};
