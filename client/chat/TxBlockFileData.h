#pragma once

#include "client/chat/TxObjectData.h"
#include "core/db/msgdb/MsgRecords.h"
#include "core/filetransfer/FileInfoExt.h"
#include "core/im/P2PChannel.h"
#include "core/messaging/P2PFtInfo.h"

#include <QObject>
#include <QPixmap>
#include <QString>

#include <cstdint>
#include <functional>
#include <string>

// Stops the transfer that a file block follows: the file-transfer manager's
// stop, unless a test put its own recorder here (empty: the manager again).
using FileStopHook = std::function<void(const std::string& transferId, const std::string& msgId)>;
void setFileStopHook(FileStopHook hook);

// A file or folder message in a chat view (kind 49): a white box with the
// file-type icon, name and size, a state line or a progress bar with the
// speed, and the buttons of the transfer's state. It follows its transfer
// through the view's transfer signals (each report is matched by message
// id) and stops it when the user goes offline; its end leaves the transfer
// running. The paragraph owns it. GUI thread.
class TxBlockFileData : public QObject, public TxObjectData {
    Q_OBJECT
public:
    // Button ids; the window's click handler acts on them.
    enum ButtonId {
        OpenId = 1,
        OpenFolderId = 2,
        ReceiveId = 3,
        ReceiveAgainId = 4,
        SaveAsId = 5,
        ResendId = 6,
        CancelId = 7,
        MoreId = 8,
        SendOfflineId = 10
    };
    // The largest direct transfer that may still go through the file server.
    static constexpr int64_t kMaxSwitchToOffline = 209715200;

    explicit TxBlockFileData(QObject* view);
    ~TxBlockFileData() override;

    // A stored or received file message: its file record, state and expiry.
    void setMsgItem(const ChatMsgItem& item);
    // An own outgoing or forwarded file at path (isOffline, isFolder and
    // msgId set before); the size from disk, else from the stored record.
    void setLocalFile(const QString& localPath);
    // The state and the buttons it offers; the same state changes nothing.
    void setFileState(int newState);
    // The text shown after a stop for a known error code (-100 to -107).
    void setErrorCode(int code);
    void setPercent(int value);
    void setFilePercent(int value);

    // No transfer running (0, 1, 12, 13, 22, 23).
    bool isIdle() const;
    bool isFinished() const { return state == 1; }
    // Not finished and not expired: it follows the transfer signals.
    bool isPending() const { return state != 1 && !expired; }

    QSizeF intrinsicSize() override;
    void drawObject(QPainter* painter, const QRect& rect) override;
    // The last component of path (of a folder's name too).
    QString shownName() const;
    // The line a finished, stopped or expired transfer shows; else empty.
    QString stateText() const;

    std::string transferId;
    int percent = 0;
    int filePercent = 0;
    std::string currentFile;
    bool isOffline = true;
    QString path;
    int64_t size = 0;
    QPixmap icon;
    double speed = 0;
    double speedTime = 0;
    int state = -1;
    bool isSender = true;
    bool expired = false;
    bool isFolder = false;
    Orvan::stP2PChannel channel;
    int errorCode = 0;
    QString errorText;

public slots:
    void slotP2pFileSend(const std::string& roomid, const Orvan::P2PFtSendInfo& infoext);
    void slotP2pFileRecv(const std::string& roomid, const Orvan::P2PFtRecvInfo& infoext);
    void slotFileTransfer(const Orvan::FileInfo& info, const Orvan::FileInfoExt& infoext);
    void slotUserOffline();

private:
    void setButton(size_t index, int id, const QString& caption);
    void hideButton(size_t index);
    // The steps of a transfer report, shared by the three transfer signals:
    // finished at filePath; running (the speed refreshed at most every
    // 0.2 s); stopped (the speed cleared).
    void reportFinished(double value, const std::string& filePath);
    void reportRunning(int newState, const std::string& transfer, double elapsed, double newSpeed, double value);
    void reportStopped(int newState);
    void repaintView();
    void stopTransfer();
    // The line under the name; false when the block shows no buttons.
    bool drawStateLine(QPainter* painter, const QRect& rect);
    void drawNameLine(QPainter* painter, const QRect& rect);
    void drawProgress(QPainter* painter, const QRect& rect);
    void layoutButtons(QPainter* painter, const QRect& rect);
};
