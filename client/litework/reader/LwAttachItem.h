#pragma once

#include <QFileInfo>
#include <QImage>
#include <QRect>

#include <string>

// One item of a reply's attachment strip: a file uploaded through the file
// transfer manager, or a picture uploaded by the work-item core.
struct LwAttachItem {
    QFileInfo file;
    QRect rect;      // the cell, set at every paint
    QRect closeRect; // the delete button, set at every paint
    bool selected = false;
    std::string transferId; // from the file events
    int fileId = 0;         // the upload's file record
    // File upload: 0 not started, 10 started, 11 uploading, 1 done, 12
    // failed, 13 failed with the transfer module's error 10005.
    int state = 0;
    int percent = 0;
    bool isPicture = false;
    std::string imageUrl;
    // Picture upload: 0 uploading, 1 failed, 2 uploaded.
    int uploadState = 0;
    QImage thumbnail; // fits 54 x 54; null when the picture could not be read
};
