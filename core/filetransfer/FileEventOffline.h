#pragma once

#include "core/filetransfer/FileEvent.h"

#include "sdk/ft/file_transfer.h"

#include <memory>

class FileMngr;
class IMFileData;

// Follows one offline upload or download in the file-transfer module: turns
// its states into file-row updates and file events for the client and, when a
// chat file's upload completes, sends the file message. Lives from the start
// of the transfer to the module's last event (state 10), where it goes.
class FileEventOffline : public FileEvent, public ov::ft::FileTransferEventHandler {
public:
    // The stanza (may be null) is sent when the upload completes, else dropped.
    FileEventOffline(FileMngr* manager, std::unique_ptr<IMFileData> stanza);
    ~FileEventOffline() override;

    void on_transfer_event(ov::ft::FileTransfer* transfer) override;
    // A failed upload that a file message announces: that message ends failed.
    void failFileMessage();

    // Download: a file at the local path is replaced once the new one is complete.
    bool replaceTarget = false;

private:
    void onState(ov::ft::FileTransfer* transfer);
    void onProgress(ov::ft::FileTransfer* transfer);
    void onCompleted(ov::ft::FileTransfer* transfer);
    void saveRecord();
    void sendFileMessage();
    // A copy of the event to the client.
    void notifyCopy();

    FileMngr* m_manager;
    std::unique_ptr<IMFileData> m_stanza;
};
