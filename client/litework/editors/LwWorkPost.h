#pragma once

class LwWorkListModel;

namespace LWCORE {
struct LW_ARTICLE_DATA;
}

// Hands a work just written in an editor on: to the work-item core, which
// uploads its pictures, keeps it in the outbox and announces it ready to
// post (the list then posts it), and at once into its list, when one is
// given, in the sending state, where the results of posting it land.
void postNewWork(const LWCORE::LW_ARTICLE_DATA& work, LwWorkListModel* list);
