/*
 * Runs the whole chain on the worker thread and turns its progress, the accounts left behind and
 * the result code into signals, in that order.
 */
#include "migrate/ui/DataMigrationThread.h"

#include "migrate/strategy/MigProgress.h"
#include "migrate/strategy/MigrationChain.h"

DataMigrationThread::DataMigrationThread(int localVersion, int latestVersion, const std::string& folderName)
    : m_localDataVer(localVersion), m_latestDataVer(latestVersion), m_folderName(folderName)
{}

void DataMigrationThread::run()
{
    MigProgress::SetListener([this](const std::string& account, const std::string& step) {
        emit progress(QString::fromStdString(account), QString::fromStdString(step));
    });
    const int code = MigrationChain::Run(m_localDataVer, m_latestDataVer, m_folderName);
    // The listener captures this thread object, so it is removed as soon as the chain returns.
    MigProgress::SetListener(nullptr);
    for (const MigProgress::LeftBehind& left : MigProgress::TakeLeftBehind())
        emit leftBehind(QString::fromStdString(left.account), QString::fromStdString(left.step));
    emit done(code);
}
