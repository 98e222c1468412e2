#pragma once

#include <QThread>

#include <string>

// The worker: runs the strategy chain with all its database work and reports
// the outcome with done() as its last act.
class DataMigrationThread : public QThread {
    Q_OBJECT
public:
    DataMigrationThread(int localVersion, int latestVersion, const std::string& folderName);

signals:
    // The account (its folder's name) and the step the migration is on.
    void progress(const QString& account, const QString& step);
    // An account left for the next run, and the step it stopped at; before done.
    void leftBehind(const QString& account, const QString& step);
    // 1 after the chain completed, -1 when it failed.
    void done(int code);

protected:
    void run() override;

private:
    const int m_localDataVer;
    const int m_latestDataVer;
    const std::string m_folderName;
};
