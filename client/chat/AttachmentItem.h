#pragma once

#include <QFileInfo>
#include <QRect>

#include <string>

// One card of the attachment upload strip.
struct AttachmentItem {
    QFileInfo fileInfo;
    QRect rect;      // recomputed at every paint
    QRect closeRect; // recomputed at every paint
    bool selected = false;
    std::string transId; // from the progress reports
    int fileId = -1;     // the file row; -1 while no upload started
    int state = -1;      // -1 added, 10/11 uploading, 1 finished, 12 failed, 13 stopped
    int percent = 0;
};
