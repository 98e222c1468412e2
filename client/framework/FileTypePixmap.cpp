/*
 * Maps a file name to a type number through its extension, and the number to an icon in the
 * resources. fileTypePixmap relies on fileTypeOf for files, while a folder skips the lookup and
 * has its own icon. The type numbers double as positions in kIcons, so a new type needs its icon
 * at the matching place.
 */
#include "client/framework/FileTypePixmap.h"

#include <QPixmap>
#include <QString>

#include <map>
#include <string>

namespace {

const char kIconFolder[] = ":/Res/FileTransfer/FileIcon/";

struct Extension {
    const char* extension;
    int type;
};

const Extension kExtensions[] = {
    {"txt", 1}, {"doc", 2}, {"docx", 2}, {"xls", 3}, {"ppt", 4},  {"zip", 5}, {"rar", 5},
    {"bmp", 6}, {"jpg", 6}, {"jpeg", 6}, {"png", 6}, {"gif", 6},  {"pdf", 7}, {"avi", 8},
    {"wmv", 8}, {"mp3", 8}, {"mp4", 8},  {"rm", 8},  {"rmvb", 8}, {"mpg", 8}, {"mpeg", 8},
};

// Icons by type number; 0 is every extension not in the table.
const char* const kIcons[] = {"other.png", "txt.png", "doc.png", "xls.png",  "ppt.png",
                              "zip.png",   "img.png", "pdf.png", "media.png"};

const std::map<std::string, int>& extensionTable()
{
    // Built once, on the first lookup.
    static const std::map<std::string, int> table = [] {
        std::map<std::string, int> entries;
        for (const Extension& e : kExtensions)
            entries.emplace(e.extension, e.type);
        return entries;
    }();
    return table;
}

} // namespace

int fileTypeOf(const QString& fileName)
{
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    // "a.tar.gz" gives "gz" and so type 0; a file named just "txt" gives type 1.
    const QString extension = dot < 0 ? fileName : fileName.mid(dot + 1);
    const auto& table = extensionTable();
    const auto found = table.find(extension.toUtf8().toStdString());
    return found == table.end() ? 0 : found->second;
}

QPixmap fileTypePixmap(const QString& fileName, bool isFolder)
{
    const char* icon = isFolder ? "files.png" : kIcons[fileTypeOf(fileName)];
    return QPixmap(QLatin1String(kIconFolder) + QLatin1String(icon));
}
