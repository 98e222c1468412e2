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

// A post result: 0 gives the row of the local id its server id and the sent
// state, and reports the work read; -1 gives the failed state; either
// re-sorts and refreshes. Any other result changes nothing.
void takePostResult(LwWorkListModel* model, int sendStateRole, const std::string& localId, int64_t workId,
                    int result);

// The works of the ids that the list lacks, read from the store, into the list.
void addWorksById(LwWorkListModel* model, int workType, std::vector<int64_t> ids);

// Pulled works into the list, in order; the user's own are read and
// reported read at once.
void addPulledWorks(LwWorkListModel* model, std::vector<LWCORE::LW_ARTICLE_DATA>& works);
