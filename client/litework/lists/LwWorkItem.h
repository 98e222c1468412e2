#pragma once

#include <QImage>
#include <QString>

// One row of a work list: the fields of a work item that the lists show,
// copied in and out by value. Tasks also carry `closed`; the knowledge and
// daily-log lists never set it.
struct LwTaskItem {
    QString localId;   // the outbox key of a work written here; empty otherwise
    qint64 workId = 0; // the server's id, 0 until posted
    QString title;
    uint creatorId = 0;
    QString creatorName;
    quint64 createTime = 0; // ms since the epoch
    QImage image;           // cover picture, or the loading picture
    int imageWidth = 240;
    int imageHeight = 111;
    QString summary;
    int sendState = 0; // LwSendState
    bool read = true;
    bool closed = false;
    int top = -1; // pin value; pinned from 0 up, larger pinned later
};

using LwKnowItem = LwTaskItem;
using LwDaliyItem = LwTaskItem;
