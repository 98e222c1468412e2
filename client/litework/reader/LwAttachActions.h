#pragma once

#include <QPointer>
#include <QString>

class LwTxAttachData;
class QWidget;
namespace Orvan {
struct FileInfo;
}

// What a click on an attachment link of a detail view does (download, save
// as, cancel, open, open the folder, download again), for the three reply
// panels. Downloads go into the account's LiteWork file cache under the
// file-name part of the attachment's name; dialogs and messages have the
// view as parent. Each panel kind keeps its own last "save as" folder for
// the life of the program. A block may go while a dialog runs (the view shows
// another item): each action keeps the file record it started with and
// touches the block only while it still exists. GUI thread.
class LwAttachActions {
public:
    // saveFolder: the kind's remembered save-as folder (empty: the desktop).
    LwAttachActions(QWidget* browser, QString& saveFolder);

    // The action of a link id (10 to 15); false for any other id.
    bool handle(int buttonId, LwTxAttachData* block);

    void download(LwTxAttachData* block, bool replace);
    void saveAs(LwTxAttachData* block);
    void cancel(LwTxAttachData* block);
    void open(LwTxAttachData* block);
    void openFolder(LwTxAttachData* block);

private:
    using Block = QPointer<LwTxAttachData>;
    void startDownload(const Orvan::FileInfo& file, const Block& block, bool replace);
    // Offers to download a missing file again: OK downloads it, keeping a
    // file already there.
    void offerDownloadAgain(const Orvan::FileInfo& file, const Block& block, const QString& text);

    QWidget* m_browser;
    QString& m_saveFolder;
};
