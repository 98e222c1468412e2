#pragma once

#include "core/litework/LwRecords.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <string>

class LwWorkListModel;

namespace lwtest {

// A work record as the core hands it to the lists.
inline LWCORE::LW_ARTICLE_DATA work(int64_t id, int64_t ctime, int sendState = 0, int top = -1)
{
    LWCORE::LW_ARTICLE_DATA w;
    w.type = 1;
    w.workid = id;
    w.ctime = ctime;
    w.sendstate = sendState;
    w.topvalue = top;
    w.isread = true;
    w.title = "work " + std::to_string(id);
    return w;
}

// A work written here and not yet on the server.
inline LWCORE::LW_ARTICLE_DATA unsent(const std::string& localId, int64_t ctime, int sendState)
{
    LWCORE::LW_ARTICLE_DATA w = work(0, ctime, sendState);
    w.myworkid = localId;
    w.title = localId;
    return w;
}

// The rows' titles in list order.
QList<QString> titles(const LwWorkListModel& model);

} // namespace lwtest
