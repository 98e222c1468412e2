#pragma once

#include "client/chat/TxObjectData.h"
#include "core/db/msgdb/MsgRecords.h"
#include "core/filetransfer/FileInfoExt.h"

#include <QObject>

// One attachment of a work or of a reply in the detail view: the attachment
// icon before the name (the paragraph's text), then the file's state (done,
// failed, the download percentage or the size) and the two links of that
// state (download / save as, cancel, open / open folder, download again /
// save as). It keeps its own copy of the file record and follows the file's
// transfers. The document owns it as its paragraph's data. GUI thread.
class LwTxAttachData : public QObject, public TxObjectData {
    Q_OBJECT
public:
    enum ButtonId {
        DownloadId = 10,
        SaveAsId = 11,
        CancelId = 12,
        OpenId = 13,
        OpenFolderId = 14,
        DownloadAgainId = 15
    };

    // owner: the detail view, repainted when the state or percentage changes.
    explicit LwTxAttachData(QObject* owner);
    ~LwTxAttachData() override;

    // The file-transfer manager's record of the attachment's transfer id
    // (an empty one when it knows none) and its state.
    void refreshFileInfo(const Orvan::FileInfo& attachment);
    // A new state sets the links of a known one and repaints; the same state
    // changes nothing.
    void setFileState(int newState);
    void setProgress(int value);
    Orvan::FileInfo fileInfo() const { return m_file; }
    int fileState() const { return m_state; }
    int progress() const { return m_percent; }
    const TxButton& link(size_t index) const { return *buttons[index]; }
    virtual void paintBlock(QPainter* painter, const QRect& rect, const QTextBlock& block, int scrolled);

    // 0 for a work's attachment, 55 for a reply's.
    int xOffset = 0;

public slots:
    // A transfer report of the block's transfer id: done (the record takes
    // the name and path), downloading with its percentage, or failed.
    void slotFileTransfer(Orvan::FileInfo fileInfo, Orvan::FileInfoExt fileInfoExt);

private:
    void setLinks(int first, const QString& firstCaption, int second, const QString& secondCaption);
    void repaintOwner();
    // The state's mark or text at x; the x after it.
    int paintState(QPainter* painter, int x, int top);

    Orvan::FileInfo m_file;
    int m_state = -1;
    int m_percent = 0;
};
