#pragma once

#include "client/framework/ShellHandler.h"

#include <QList>
#include <QStringList>
#include <QUrl>

namespace ovtest {

// Records what the shell functions would open instead of opening it; installed
// while it lives, then the handler before it comes back.
class ShellRecorder : public IShellHandler {
public:
    ShellRecorder();
    ~ShellRecorder() override;

    bool openUrl(const QUrl& url) override
    {
        urls.append(url);
        return urlsOpen;
    }
    void openFile(const QString& path) override { files.append(path); }
    void showInFolder(const QString& path) override { folders.append(path); }

    QList<QUrl> urls;
    QStringList files;
    QStringList folders;
    // What openUrl answers: false plays a desktop without a program for the link.
    bool urlsOpen = true;

private:
    IShellHandler* m_previous;
};

} // namespace ovtest
