#pragma once

#include <QObject>

class QSocketNotifier;

// Turns the signals that ask a program to end (SIGTERM from a logout or a
// service manager, SIGHUP from a closed session, SIGINT from a terminal) into
// the Qt signal stopRequested on the GUI thread, so the program ends the way
// its quit command does. The handler itself only writes a byte into a pipe.
// One watcher at a time; it gives the signals their former actions back.
class StopSignals : public QObject {
    Q_OBJECT
public:
    explicit StopSignals(QObject* parent = nullptr);
    ~StopSignals() override;

    // False when the pipe or a handler could not be set up.
    bool isWatching() const { return m_notifier != nullptr; }

signals:
    void stopRequested(int signal);

private:
    void readSignal();

    QSocketNotifier* m_notifier = nullptr;
};
