/*
 * Decides at start-up whether the user's database has an older format than the template beside the
 * program, and if so runs the migration program. Both versions are read and compared into an age,
 * which picks the path: older migrates, newer shows a notice, same does nothing. The calling
 * thread is held until the program has ended or the box is closed, so the caller can open the data
 * afterwards.
 */
#include "client/app/DataMigration.h"

#include "core/client/ProgramDir.h"
#include "core/cms/ClientConfig.h"
#include "core/db/ModuleDBCore.h"

#include <QAbstractButton>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QSaveFile>

#include <sys/stat.h>

namespace {

const char* const kDatabase = "1000.db3";
// In the data root: the pair of versions last told as newer.
const char* const kNewerTold = ".newer-format-told";
// The migration program's exit code -1 after it showed its failure box.
constexpr int kReportedExitCode = 255;

} // namespace

int dataFormatVersion(const std::string& database)
{
    struct stat st {};
    if (::stat(database.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    // Reached only for an existing regular file; a missing path or a folder has already given -1.
    return ModuleDBCore::DataFormatOf(database);
}

DataFormatAge compareDataFormat(const std::string& programFolder, const std::string& dataRoot, int* local,
                                int* latest)
{
    const int shipped = dataFormatVersion(programFolder + "/" + kDatabase);
    const int users = dataFormatVersion(dataRoot + "/" + kDatabase);
    if (local)
        *local = users;
    if (latest)
        *latest = shipped;
    // A missing file on either side means nothing to migrate: with a template of version 5 and no
    // user database, users is -1 and the answer is Same, although -1 < 5. The two outputs are set
    // before this, so they can hold -1 as well.
    if (shipped == -1 || users == -1 || shipped == users)
        return DataFormatAge::Same;
    return users < shipped ? DataFormatAge::Older : DataFormatAge::Newer;
}

bool dataMigrationDue(const std::string& programFolder, const std::string& dataRoot)
{
    return compareDataFormat(programFolder, dataRoot) == DataFormatAge::Older;
}

namespace {

MigrationEnd runProgram(const std::string& programFolder)
{
    QProcess migration;
    // Its progress texts join the client's own output.
    migration.setProcessChannelMode(QProcess::ForwardedChannels);
    migration.start(QString::fromStdString(programFolder) + "/OrvanMigrate", {"-orvan"});
    // The -1 turns off the 30-second default limit of both waits, as a migration may take longer.
    // The exit status is checked before the exit code is read, because the code means nothing
    // after a crash.
    if (!migration.waitForStarted(-1) || !migration.waitForFinished(-1) ||
        migration.exitStatus() != QProcess::NormalExit)
        return MigrationEnd::Failed;
    if (migration.exitCode() == 0)
        return MigrationEnd::Done;
    // Only the low 8 bits of an exit code reach the parent process, so -1 arrives as 255.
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

namespace {

// Waits for the user; the translators are not installed yet this early.
void askToConfirm(QMessageBox::Icon icon, const QString& text)
{
    QMessageBox box(icon, QStringLiteral("提示"), text, QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
    box.exec();
}

} // namespace

void showMigrationFailure()
{
    askToConfirm(QMessageBox::Warning,
                 QStringLiteral("本地数据未能升级到新版本，原有数据都已保留。\n"
                                "请确认程序目录中的 OrvanMigrate 完好（必要时重新安装 Orvan），"
                                "然后重新启动 Orvan，升级会从中断处继续。"));
}

void showNewerDataFormat(int local, int latest)
{
    askToConfirm(QMessageBox::Information,
                 QStringLiteral("本地数据来自较新版本的 Orvan（数据格式 %1，本版本为 %2）。\n"
                                "本版本不会升级这些数据；如有内容不能正常显示，请安装最新版本的 Orvan。")
                     .arg(local)
                     .arg(latest));
}

namespace {

// Newer data is told once for each pair of versions.
void tellNewerDataFormatOnce(const std::string& dataRoot, int local, int latest)
{
    const QString marker = QString::fromStdString(dataRoot + "/" + kNewerTold);
    const QByteArray pair = QByteArray::number(local) + ' ' + QByteArray::number(latest) + '\n';
    QFile told(marker);
    // The marker holds a line such as "7 5". A change of either version makes the comparison fail,
    // and so does a missing marker, and the box appears again.
    if (told.open(QIODevice::ReadOnly) && told.read(64) == pair)
        return;
    told.close();
    showNewerDataFormat(local, latest);
    // Written only after the box was closed, so a process ended while it was open tells the user
    // again next time. QSaveFile replaces the old marker only at commit; a failed write merely
    // repeats the notice at the next start.
    QSaveFile save(marker);
    if (save.open(QIODevice::WriteOnly) && save.write(pair) == pair.size())
        save.commit();
}

} // namespace

void migrateDataAtStart(const std::string& documentsFolder)
{
    // With an empty folder the data root would become a path directly under the file system's
    // root.
    if (documentsFolder.empty())
        return;
    // Where the core keeps the data, as it reads app.cfg.
    const std::string dataRoot = documentsFolder + "/" + ClientConfig::Load(ProgramDir()).data_folder_name;
    int local = 0;
    int latest = 0;
    switch (compareDataFormat(ProgramDir(), dataRoot, &local, &latest)) {
    case DataFormatAge::Older: {
        // Reported gets no second box, since the migration program has shown its own. Start-up
        // goes on whatever the outcome, as the caller is told nothing.
        MigrationEnd end = MigrationEnd::Failed;
        if (!runDataMigration(&end) && end == MigrationEnd::Failed)
            showMigrationFailure();
        break;
    }
    case DataFormatAge::Newer:
        tellNewerDataFormatOnce(dataRoot, local, latest);
        break;
    case DataFormatAge::Same:
        break;
    }
}
