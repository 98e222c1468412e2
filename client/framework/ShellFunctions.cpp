/*
 * Offers the file choosers and the ways to hand a path, link or command to the system. Each
 * chooser first asks FileDialogAnswerer's take() with its caption and start; when that returns
 * true its answer is used and no dialog opens, otherwise runFileDialog() runs a modal one. Both
 * ways fill a list of paths, and value(0) of an empty list is an empty string, so a cancel needs
 * no case of its own. Links and files go to whatever shellHandler() returns, while runCmd() starts
 * a process itself.
 */
#include "client/framework/ShellFunctions.h"

#include "client/framework/FileDialogAnswerer.h"
#include "client/framework/ShellHandler.h"
#include "client/framework/StandardLocations.h"

#include <QDateTime>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QProcess>
#include <QTreeView>
#include <QUrl>

namespace {

constexpr int kDateColumn = 3;

// The dialog's date column: the time a file was changed written as the
// program writes times, not in the system's language.
class DateColumn : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override
    {
        // Only the shown text of this column changes, for example to "2024-03-05 09:07"; other
        // roles and columns pass through, as does a source that is no file system model.
        if (index.column() == kDateColumn && role == Qt::DisplayRole) {
            if (const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel()))
                return files->lastModified(mapToSource(index)).toString(QStringLiteral("yyyy-MM-dd hh:mm"));
        }
        return QIdentityProxyModel::data(index, role);
    }
};

// The file dialog the choosers share, its date column wide enough to be read
// whole; the chosen paths, none when cancelled.
QStringList runFileDialog(QWidget* parent, const QString& caption, const QString& start,
                          const QString& filter, QFileDialog::FileMode mode, QFileDialog::AcceptMode accept,
                          QFileDialog::Options options = QFileDialog::Options())
{
    QFileDialog dialog(parent, caption, start, filter);
    dialog.setFileMode(mode);
    dialog.setAcceptMode(accept);
    dialog.setOptions(options);
    dialog.setProxyModel(new DateColumn(&dialog));
    // The tree is Qt's own detail view, found by its object name; where the dialog has none, the
    // column keeps its width.
    if (auto* details = dialog.findChild<QTreeView*>(QStringLiteral("treeView")))
        details->header()->setSectionResizeMode(kDateColumn, QHeaderView::ResizeToContents);
    if (dialog.exec() != QDialog::Accepted)
        return QStringList();
    return dialog.selectedFiles();
}

} // namespace

bool selectFolder(QWidget* parent, std::string& folder)
{
    const QString caption = QObject::tr("select path");
    const QString home = QString::fromStdString(homeLocation());
    QStringList answer;
    if (!FileDialogAnswerer::instance().take(caption, home, answer))
        answer = runFileDialog(parent, caption, home, QString(), QFileDialog::Directory,
                               QFileDialog::AcceptOpen, QFileDialog::ShowDirsOnly);
    // Written on a cancel too, so a folder passed in does not survive it.
    folder = answer.value(0).toStdString();
    return true;
}

QString selectFile(QWidget* parent, const QString& filter)
{
    const QString caption = QObject::tr("select file");
    const QString home = QString::fromStdString(homeLocation());
    QStringList answer;
    if (!FileDialogAnswerer::instance().take(caption, home, answer))
        answer =
            runFileDialog(parent, caption, home, filter, QFileDialog::ExistingFile, QFileDialog::AcceptOpen);
    return answer.value(0);
}

QString selectSaveFile(QWidget* parent, const QString& caption, const QString& path, const QString& filter)
{
    QStringList answer;
    if (!FileDialogAnswerer::instance().take(caption, path, answer, filter))
        answer = runFileDialog(parent, caption, path, filter, QFileDialog::AnyFile, QFileDialog::AcceptSave);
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
        // Qt separates patterns by spaces, so "Images (*.png;*.jpg);;All (*)" becomes "Images
        // (*.png *.jpg);;All (*)". Splitting first keeps the ";;" out of the replacement.
        for (QString& patterns : filters)
            patterns.replace(';', ' ');
        answer = runFileDialog(parent, caption, home, filters.join(QStringLiteral(";;")),
                               QFileDialog::ExistingFiles, QFileDialog::AcceptOpen);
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
    // Repeated quotes go too. A text of quotes alone is emptied here, and the second loop then
    // ends at once.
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
    // The arguments go as separate items, so spaces in them need no quoting.
    process.start(command.first(), command.mid(1));
    // -1 means no time limit, here and below: the caller is blocked until the program has started
    // and ended.
    if (!process.waitForStarted(-1))
        return QByteArray();
    // The program gets end of file on its standard input instead of waiting for text that never
    // comes.
    process.closeWriteChannel();
    // Waiting reads the output as it comes, so a long output cannot block the child.
    process.waitForFinished(-1);
    return process.readAllStandardOutput();
}
