#pragma once

#include <QString>

#include <cstdint>

class IMBusinessMngr;
class QObject;
class QTextBlock;
class TxBlockFileData;

// What the message actions share between their files. GUI thread.
namespace chatactions {

// Larger files are neither forwarded nor sent to the own devices: 1 GiB.
const int64_t kMaxForwardSize = 1073741824;

// Null without a core client.
IMBusinessMngr* im();
bool loggedIn();
// A "提示" box with OK on the window of the view.
void tellOn(QObject* view, const QString& text);
// A folder or a file over kMaxForwardSize may not leave: false after
// telling so on the file's view with the matching refusal.
bool mayForward(const TxBlockFileData& file, const QString& folderRefusal, const QString& sizeRefusal);
// The picture file at the start of the paragraph; empty when it holds none.
QString pictureOf(const QTextBlock& block);

} // namespace chatactions
