#include "client/app/DataMigration.h"

#include "core/client/ProgramDir.h"
#include "core/db/ModuleDBCore.h"

#include <QMessageBox>
#include <QProcess>

#include <sys/stat.h>

namespace {

// The folder that OrvanMigrate works on, whatever app.cfg names.
const char* const kDataFolder = "Orvan";
const char* const kDatabase = "1000.db3";
// The migration program's exit code -1 after it showed its failure box.
constexpr int kReportedExitCode = 255;

} // namespace

int dataFormatVersion(const std::string& database)
{
    struct stat st {};
    if (::stat(database.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    return ModuleDBCore::DataFormatOf(database);
}

bool dataMigrationDue(const std::string& programFolder, const std::string& dataRoot)
{
    const int latest = dataFormatVersion(programFolder + "/" + kDatabase);
    const int local = dataFormatVersion(dataRoot + "/" + kDatabase);
    return latest != -1 && local != -1 && latest != local;
}

namespace {

MigrationEnd runProgram(const std::string& programFolder)
{
    QProcess migration;
    // Its progress texts join the client's own output.
    migration.setProcessChannelMode(QProcess::ForwardedChannels);
    migration.start(QString::fromStdString(programFolder) + "/OrvanMigrate", {"-orvan"});
    if (!migration.waitForStarted(-1) || !migration.waitForFinished(-1) ||
        migration.exitStatus() != QProcess::NormalExit)
        return MigrationEnd::Failed;
    if (migration.exitCode() == 0)
        return MigrationEnd::Done;
    return migration.exitCode() == kReportedExitCode ? MigrationEnd::Reported : MigrationEnd::Failed;
}

} // namespace

bool runDataMigration(MigrationEnd* end)
{
    const MigrationEnd result = runProgram(ProgramDir());
    if (end)
        *end = result;
    return result == MigrationEnd::Done;
}

QWidget* showMigrationFailure()
{
    auto* box =
        new QMessageBox(QMessageBox::Warning, QStringLiteral("提示"),
                        QStringLiteral("本地数据未能升级到新版本，原有数据都已保留。\n"
                                       "请确认程序目录中的 OrvanMigrate 完好（必要时重新安装 Orvan），"
                                       "然后重新启动 Orvan，升级会从中断处继续。"),
                        QMessageBox::Ok);
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->show();
    return box;
}

void migrateDataAtStart(const std::string& documentsFolder)
{
    if (documentsFolder.empty() || !dataMigrationDue(ProgramDir(), documentsFolder + "/" + kDataFolder))
        return;
    MigrationEnd end = MigrationEnd::Failed;
    if (!runDataMigration(&end) && end == MigrationEnd::Failed)
        showMigrationFailure();
}
