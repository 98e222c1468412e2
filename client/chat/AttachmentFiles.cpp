/*
 * Vets a file before it is attached and opens one on request, telling the user through the
 * caller's callback when either cannot be done.
 */
#include "client/chat/AttachmentFiles.h"

#include "client/framework/ReceivedFile.h"
#include "client/framework/ShellFunctions.h"
#include "core/filetransfer/FileMngr.h"

#include <QApplication>
#include <QFileInfo>
#include <QObject>
#include <QString>

namespace {

constexpr qint64 kMaxFileSize = 1073741824;

} // namespace

bool checkAttachmentFile(const QString& path, FileMngr* files, const AttachmentTell& tell)
{
    // QFileInfo gives size 0 for a path that does not exist, so a missing file is refused here
    // together with the empty ones.
    const QFileInfo info(path);
    if (info.size() == 0) {
        tell(QObject::tr("不能发送空文件。"), false);
        return false;
    }
    if (files && files->IsFileUsing(path.toStdString()) == -1) {
        tell(QObject::tr("文件%1 %2 %3正在被其他程序占用，无法发送，请检查并关闭相应的程序。")
                 .arg(QStringLiteral("\""), info.fileName(), QStringLiteral("\"")),
             true);
        return false;
    }
    if (info.size() > kMaxFileSize) {
        tell(QObject::tr("您选择的文件中有超过1G的，添加失败。"), false);
        return false;
    }
    return true;
}

void openAttachmentFile(const QFileInfo& file, const AttachmentTell& tell)
{
    const QString path = file.absoluteFilePath();
    // exists follows links, so a link whose target is gone goes on to the next branch instead of
    // being opened.
    if (QFileInfo::exists(path)) {
        openReceivedFile(nullptr, path);
    } else if (QFileInfo(path).isSymLink()) {
        tell(QObject::tr("该快捷方式指向的路径或文件名不存在。"), false);
    } else {
        tell(QObject::tr("此文件不存在，可能被删除或者被移动到其它位置。"), false);
    }
}
