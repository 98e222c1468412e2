#pragma once

class LwWorkListModel;

namespace LWCORE {
struct LW_ARTICLE_DATA;
}

// Hands a work just written in an editor on: listed at once in its list in
// the sending state, where the later results of posting it land.
void postNewWork(const LWCORE::LW_ARTICLE_DATA& work, LwWorkListModel& list);
