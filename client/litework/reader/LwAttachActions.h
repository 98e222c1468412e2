#pragma once

#include <QString>

class LwTxAttachData;
class QWidget;

// What a click on an attachment link of a detail view does (download, save
// as, cancel, open, open the folder, download again), for the three reply
// panels. Downloads go into the account's LiteWork file cache under the
// file-name part of the attachment's name; dialogs and messages have the
// view as parent. Each panel kind keeps its own last "save as" folder for
// the life of the program. GUI thread.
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
    // Offers to download a missing file again: OK downloads it, keeping a
    // file already there.
    void offerDownloadAgain(LwTxAttachData* block, const QString& text);

    QWidget* m_browser;
    QString& m_saveFolder;
};
