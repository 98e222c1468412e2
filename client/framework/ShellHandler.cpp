/*
 * Opens links, files and folders through the desktop. Callers reach it by shellHandler(), which
 * returns the handler installed by setShellHandler() or, with none, a built-in one made on first
 * use. That one asks the file manager over D-Bus to show a file and falls back to opening its
 * folder.
 */
#include "client/framework/ShellHandler.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace {

const char kFileManagerService[] = "org.freedesktop.FileManager1";
const int kFileManagerTimeoutMs = 3000;

// The desktop: URL handlers, and the file manager's D-Bus interface for
// showing a file in its folder where a file manager offers it.
class DesktopShellHandler : public IShellHandler {
public:
    bool openUrl(const QUrl& url) override { return QDesktopServices::openUrl(url); }

    void openFile(const QString& path) override { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); }

    void showInFolder(const QString& path) override
    {
        if (showItem(path))
            return;
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
    }

private:
    static bool showItem(const QString& path)
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected())
            return false;
        QDBusMessage call = QDBusMessage::createMethodCall(
            kFileManagerService, "/org/freedesktop/FileManager1", kFileManagerService, "ShowItems");
        call << QStringList{QUrl::fromLocalFile(QDir::cleanPath(path)).toString()} << QString();
        // Blocks for up to 3 seconds; an error or a timeout is no reply message, so showInFolder()
        // opens the folder instead.
        return bus.call(call, QDBus::Block, kFileManagerTimeoutMs).type() == QDBusMessage::ReplyMessage;
    }
};

IShellHandler* g_installed = nullptr;

} // namespace

IShellHandler& shellHandler()
{
    static DesktopShellHandler desktop;
    return g_installed ? *g_installed : desktop;
}

IShellHandler* setShellHandler(IShellHandler* handler)
{
    // The caller gets the old handler and can put it back later; null brings back the desktop's.
    // Nothing here deletes either.
    IShellHandler* previous = g_installed;
    g_installed = handler;
    return previous;
}
