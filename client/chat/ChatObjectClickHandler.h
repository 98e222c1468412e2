#pragma once

#include "core/im/P2PChannel.h"

#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <string>

class QObject;
class QWidget;
class TxBlockData;

// What the file actions read of a file object in a message view, and how
// they move it on (setFileState 21 once a download is started).
struct ChatFileObject {
    std::string msgId;
    std::string roomId;
    QPointer<QObject> view; // its window parents every dialog
    std::string transferId;
    bool isOffline = true; // through the file server, else directly
    bool isSender = true;
    bool isFolder = false;
    uint64_t size = 0;
    QString path; // the local path once known, else the file name
    Orvan::stP2PChannel channel;
    // Moves the object on; does nothing once it is gone (a dialog may
    // outlive it).
    std::function<void(int state)> setFileState;
};
class TxBlockFileData;

// What a click on a button of a file, voice or card object in a message view
// does: opening, accepting, saving, resending, cancelling and switching file
// transfers, playing voice clips, opening contact cards. Stateless; callers
// make one per click. Names that the peer gave never reach outside the
// folder the user chose. GUI thread.
class ChatObjectClickHandler {
public:
    ChatObjectClickHandler() = default;

    // Acts on the file (kind 49), voice (65) or card (81) block; true for
    // these kinds, whatever the action did, else false.
    bool handleClick(const std::string& roomId, int roomType, int buttonId, TxBlockData* block);
    // True when size bytes may be downloaded into folder; else tells why
    // (a network share, too little space on the volume) and gives false.
    bool checkRecvFolder(QWidget* widget, const QString& folder, uint64_t size);
    // The save-as dialog for the file of a path text: the chosen full path
    // (UTF-8), empty when cancelled.
    std::string askSaveAsPath(const QString& pathText, QWidget* parent);
    // Button ids of a file object: 1 open, 2 show in folder, 3 accept, 4
    // receive again, 5 save as, 6 send again, 7 cancel, 10 send offline
    // instead; other ids do nothing.
    void fileAction(int buttonId, const ChatFileObject& file);

    // The file name of a path text that a peer may have given: its last
    // component after "/" or "\"; empty for "", "." and "..".
    static QString safeFileName(const QString& pathText);
    // Forgets the folder of the last save-as (the desktop comes first again).
    static void resetSaveAsFolder();
    // What the file actions read of a file block in a view.
    static ChatFileObject fileObjectOf(TxBlockFileData* block);

private:
    void cardAction(int buttonId, TxBlockData* block);
    // 1 plays the block's clip (stopping the one playing), 2 stops it.
    void voiceAction(const std::string& roomId, int buttonId, TxBlockData* block);
    void openFile(const ChatFileObject& file);
    void showInFolder(const ChatFileObject& file);
    void accept(const ChatFileObject& file);
    void receiveAgain(const ChatFileObject& file);
    void saveAs(const ChatFileObject& file);
    void sendAgain(const ChatFileObject& file);
    void cancel(const ChatFileObject& file);
    void sendOffline(const ChatFileObject& file);
};
