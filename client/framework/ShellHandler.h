#pragma once

class QString;
class QUrl;

// Where the shell functions send links, files and folders: the desktop's
// handlers, or one that a test installs to record them.
class IShellHandler {
public:
    virtual ~IShellHandler() = default;
    // False when no program took the link.
    virtual bool openUrl(const QUrl& url) = 0;
    // Opens the file with its associated program.
    virtual void openFile(const QString& path) = 0;
    // Shows the file selected in its folder.
    virtual void showInFolder(const QString& path) = 0;
};

// The installed handler, else the desktop's.
IShellHandler& shellHandler();
// Installs a handler (not owned; null restores the desktop's) and returns the
// one installed before, or null.
IShellHandler* setShellHandler(IShellHandler* handler);
