#include "migrate/ui/DataMigrationThread.h"

#include "migrate/strategy/MigrationChain.h"

DataMigrationThread::DataMigrationThread(int localVersion, int latestVersion, const std::string& folderName)
    : m_localDataVer(localVersion), m_latestDataVer(latestVersion), m_folderName(folderName)
{}

void DataMigrationThread::run()
{
    emit done(MigrationChain::Run(m_localDataVer, m_latestDataVer, m_folderName));
}
