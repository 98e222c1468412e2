#pragma once

#include <functional>

class FileMngr;
class QFileInfo;
class QString;

// What the attachment upload strips share about a file: the checks before an
// upload and opening it. tell shows a message titled "提示", with Cancel when
// asked; its answer is not used.
using AttachmentTell = std::function<void(const QString& text, bool withCancel)>;

// False, after telling why, for an empty file, one that another program holds
// (asked of files; none: not asked) or one above 1 GiB (exactly 1 GiB passes).
bool checkAttachmentFile(const QString& path, FileMngr* files, const AttachmentTell& tell);

// Opens the file with its program under a wait cursor, or tells why not: a
// link whose target is gone, or a file that is gone.
void openAttachmentFile(const QFileInfo& file, const AttachmentTell& tell);
