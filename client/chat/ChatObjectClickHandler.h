#pragma once

#include <QString>

#include <cstdint>
#include <string>

class QWidget;
class TxBlockData;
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
    // The save-as dialog for the block's file: the chosen full path (UTF-8),
    // empty when cancelled.
    std::string askSaveAsPath(TxBlockFileData* block, QWidget* parent);
    std::string askSaveAsPath(const QString& pathText, QWidget* parent);

    // The file name of a path text that a peer may have given: its last
    // component after "/" or "\"; empty for "", "." and "..".
    static QString safeFileName(const QString& pathText);
    // Forgets the folder of the last save-as (the desktop comes first again).
    static void resetSaveAsFolder();

private:
    void fileAction(int buttonId, TxBlockFileData* block);
    void cardAction(int buttonId, TxBlockData* block);
};
