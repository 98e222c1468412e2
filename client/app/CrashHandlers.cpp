/*
 * Sets up two reporters that both start the faultsend program from the program directory. The
 * crash callback works only with buffers filled at installation, stack memory and the signal-safe
 * helpers; the SQLite handler runs as ordinary code, writes the report to a file and passes on its
 * path.
 */
#include "client/app/CrashHandlers.h"

#include "client/app/CrashHook.h"
#include "client/app/SignalSafe_p.h"
#include "client/framework/StandardLocations.h"
#include "client/framework/VersionResource.h"
#include "common/util/OHelperTime.h"
#include "core/base/SQLite3BugReport.h"
#include "core/client/ProgramDir.h"

#include <QProcess>
#include <QStringList>

#include <climits>
#include <cstdio>
#include <unistd.h>

namespace {

const char kSqliteSubject[] = "sqlite3 error handler(auto send)";

// Fixed at installation, read by the crash callback.
char g_faultsend[PATH_MAX];
char g_version[64];

std::string faultsendPath()
{
    return ProgramDir() + "/faultsend";
}

} // namespace

void installCrashHandlers()
{
    // Both buffers are filled before the hook is installed, so the callback never finds them
    // empty.
    copySignalSafe(g_faultsend, sizeof g_faultsend, faultsendPath().c_str());
    copySignalSafe(g_version, sizeof g_version, productVersion().c_str());
    CrashHook::instance().install(tempLocation(), &onCrashDumpWritten, nullptr);
    SetSQLite3BugReportHandler(&onSQLiteError);
}

bool onCrashDumpWritten(const char*, const char* dumpId, bool, void*)
{
    char id[64];
    copySignalSafe(id, sizeof id, dumpId);
    // Writable arrays, because argv takes char* and string literals are const; nothing here
    // allocates, as the heap may be damaged after a crash.
    char dashD[] = "-d";
    char dashV[] = "-v";
    char* const argv[] = {g_faultsend, dashD, id, dashV, g_version, nullptr};
    SignalSafeText line;
    line.append("CrashCallback --- -d ").append(id).append(" -v ").append(g_version).append(" \r\n");
    writeSignalSafe(STDOUT_FILENO, line.data, line.size);
    spawnSignalSafe(g_faultsend, argv);
    return true;
}

void onSQLiteError(const char* report, int length)
{
    char name[32];
    // Fits easily: 13 characters, at most 10 digits and the terminator make 24 bytes.
    std::snprintf(name, sizeof name, "sqlite.error.%u", static_cast<unsigned>(OHelper::GetTimeMs() / 1000));
    const std::string path = documentsLocation() + "/" + name;
    FILE* out = std::fopen(path.c_str(), "wb+");
    if (!out)
        return;
    if (report && length > 0)
        std::fwrite(report, 1, static_cast<size_t>(length), out);
    std::fflush(out);
    // Closed before faultsend starts, so that it reads the complete report.
    std::fclose(out);

    const QString version = QString::fromStdString(productVersion());
    const QString file = QString::fromStdString(path);
    const QStringList arguments{"-a", "1", "-s", kSqliteSubject, "-v", version, "-f1", file};
    // For the log line only; the process gets the list, whose items need no quoting.
    const QString shown = QString("-a 1 -s \"%1\" -v %2 -f1 \"%3\"").arg(kSqliteSubject, version, file);
    std::printf("SQLite3ErrorCallbackHandler --- %s \r\n", shown.toUtf8().constData());
    std::fflush(stdout);
    QProcess::startDetached(QString::fromStdString(faultsendPath()), arguments);
}
