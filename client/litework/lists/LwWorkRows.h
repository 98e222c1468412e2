#pragma once

#include <cstdint>
#include <string>
#include <vector>

class LwWorkListModel;

namespace LWCORE {
struct LW_ARTICLE_DATA;
}

// What the task and knowledge lists do alike with their rows.

// A new work whose pictures are uploaded: its row (by local id) shows the
// first local picture with the size read from the file, and the work, its
// picture ids replaced by their URLs, is posted.
void postWorkWithPictures(LwWorkListModel* model, LWCORE::LW_ARTICLE_DATA work);

// A post result for the list that has the row of the local id: 0 gives the
// row its server id and the sent state (or drops it when a pull listed the
// work first) and reports the work read; -1 gives the failed state. Lists
// without the row, and any other result, change nothing.
void takePostResult(LwWorkListModel* model, const std::string& localId, int64_t workId, int result);

// The works of the ids that the list lacks, read from the store, into the list.
void addWorksById(LwWorkListModel* model, int workType, std::vector<int64_t> ids);

// Pulled works into the list, in order; the user's own are read and
// reported read at once.
void addPulledWorks(LwWorkListModel* model, std::vector<LWCORE::LW_ARTICLE_DATA>& works);
