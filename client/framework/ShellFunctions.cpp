#include "client/framework/ShellFunctions.h"

#include "client/framework/FileDialogAnswerer.h"
#include "client/framework/ShellHandler.h"
#include "client/framework/StandardLocations.h"

#include <QFileDialog>
#include <QProcess>
#include <QUrl>

bool selectFolder(QWidget* parent, std::string& folder)
{
    const QString caption = QObject::tr("select path");
    const QString home = QString::fromStdString(homeLocation());
    QStringList answer;
    if (!FileDialogAnswerer::instance().take(caption, home, answer))
        answer << QFileDialog::getExistingDirectory(parent, caption, home, QFileDialog::ShowDirsOnly);
    folder = answer.value(0).toStdString();
    return true;
}

QString selectFile(QWidget* parent, const QString& filter)
{
    const QString caption = QObject::tr("select file");
    const QString home = QString::fromStdString(homeLocation());
    QStringList answer;
    if (!FileDialogAnswerer::instance().take(caption, home, answer))
        answer << QFileDialog::getOpenFileName(parent, caption, home, filter);
    return answer.value(0);
}

QString selectSaveFile(QWidget* parent, const QString& caption, const QString& path, const QString& filter)
{
    QStringList answer;
    if (!FileDialogAnswerer::instance().take(caption, path, answer, filter))
        answer << QFileDialog::getSaveFileName(parent, caption, path, filter);
    return answer.value(0);
}

QStringList selectFiles(QWidget* parent)
{
    return selectFiles(parent, QString());
}

QStringList selectFiles(QWidget* parent, const QString& filter)
{
    const QString caption = QObject::tr("select file");
    const QString home = QString::fromStdString(homeLocation());
    QStringList answer;
    if (!FileDialogAnswerer::instance().take(caption, home, answer, filter)) {
        // ";;" separates filters; a single ";" the patterns of one filter.
        QStringList filters = filter.split(QStringLiteral(";;"));
        for (QString& patterns : filters)
            patterns.replace(';', ' ');
        answer = QFileDialog::getOpenFileNames(parent, caption, home, filters.join(QStringLiteral(";;")));
    }
    return answer;
}

void showInExplorer(const QString& path)
{
    shellHandler().showInFolder(path);
}

void openLink(const QString& link)
{
    QString text = link;
    while (text.startsWith('"'))
        text.remove(0, 1);
    while (text.endsWith('"'))
        text.chop(1);
    shellHandler().openUrl(QUrl(text, QUrl::TolerantMode));
}

void shellOpen(const QString& path)
{
    shellHandler().openFile(path);
}

QByteArray runCmd(const QStringList& command)
{
    if (command.isEmpty())
        return QByteArray();
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(command.first(), command.mid(1));
    if (!process.waitForStarted(-1))
        return QByteArray();
    process.closeWriteChannel();
    // Waiting reads the output as it comes, so a long output cannot block the child.
    process.waitForFinished(-1);
    return process.readAllStandardOutput();
}
