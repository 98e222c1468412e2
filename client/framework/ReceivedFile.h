#pragma once

class QString;
class QWidget;

// Files that came from other people (attachments, offered files), opened with
// the desktop's handler. For a program, a script or a desktop entry the
// handler may run what the sender wrote: such a file opens only after the
// user agrees in the message box.

// True when opening the file can run what is in it: marked executable, or a
// program, script, installer, archive that runs, or desktop entry by its
// name or content.
bool isRunnableFile(const QString& path);

// Opens the file (the wait cursor meanwhile); false when the user declined.
bool openReceivedFile(QWidget* parent, const QString& path);
