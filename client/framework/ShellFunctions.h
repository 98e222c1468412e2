#pragma once

#include <string>

class QByteArray;
class QString;
class QStringList;
class QWidget;

// Shell and dialog functions of the GUI (GUI thread).

// The folder chooser, starting in the home folder; the chosen folder (UTF-8)
// goes into folder, which is empty when the user cancelled. Always true.
bool selectFolder(QWidget* parent, std::string& folder);
// The file-open dialog for one file with the caller's filter, starting in the
// home folder; empty when the user cancelled.
QString selectFile(QWidget* parent, const QString& filter);
// The file-save dialog with the caller's caption, proposed path and filter;
// empty when the user cancelled.
QString selectSaveFile(QWidget* parent, const QString& caption, const QString& path, const QString& filter);
// The same for several files, without filter; empty when cancelled.
QStringList selectFiles(QWidget* parent);
// The same with the caller's filters: separated by ";;", the patterns of one
// filter by ";".
QStringList selectFiles(QWidget* parent, const QString& filter);
// Shows the file selected in its folder.
void showInExplorer(const QString& path);
// Opens the link (double quotes at its ends removed) with the desktop.
void openLink(const QString& link);
// Opens the file with its associated program.
void shellOpen(const QString& path);
// Runs the program (first item) with the arguments (the rest), no shell in
// between, and returns its standard output, read while it runs; standard error
// stays the program's. Empty when it cannot start.
QByteArray runCmd(const QStringList& command);
