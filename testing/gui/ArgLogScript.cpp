/*
 * Installs a shell script that logs its arguments to a file beside itself, then polls for that
 * file to learn whether the script ran and with what.
 */
#include "testing/gui/ArgLogScript.h"
#include "testing/TestTime.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

namespace ovtest {
namespace {

QString logPath(const QString& folder, const QString& name)
{
    return folder + "/" + name + ".args";
}

} // namespace

void installArgLogScript(const QString& folder, const QString& name)
{
    QFile script(folder + "/" + name);
    script.open(QIODevice::WriteOnly | QIODevice::Truncate);
    // Written aside and renamed, so a reader never sees half a log.
    script.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.args.part\" && mv \"$0.args.part\" \"$0.args\"\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QStringList waitForArgLog(const QString& folder, const QString& name, int timeoutMs)
{
    QDeadlineTimer deadline(ovtest::scaled(timeoutMs));
    QFile log(logPath(folder, name));
    // The log appears by a rename, so once it exists it is complete and can be read.
    while (!log.exists() && !deadline.hasExpired())
        QThread::msleep(10);
    if (!log.open(QIODevice::ReadOnly))
        return QStringList();
    QString text = QString::fromUtf8(log.readAll());
    // Each argument ends in a newline, so "a\nb\n" would split into three without this. A run
    // without arguments gives one empty string, not an empty list.
    if (text.endsWith('\n'))
        text.chop(1);
    return text.split('\n');
}

bool argLogExists(const QString& folder, const QString& name)
{
    return QFile::exists(logPath(folder, name));
}

} // namespace ovtest
