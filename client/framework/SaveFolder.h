#pragma once

#include "common/util/FsPath.h"

// Where the next save dialog of one kind of window starts: the desktop until
// the first save, then the folder of the file saved last. Kept in memory only;
// each kind of window (chat files, daily-log, knowledge and task attachments)
// keeps its own as a process-wide static of its class. GUI thread.
class SaveFolder {
public:
    OHelper::fs::path startFolder() const;
    // After a save: its file's folder becomes the start folder.
    void remember(const OHelper::fs::path& savedFile);

private:
    OHelper::fs::path m_folder;
};
