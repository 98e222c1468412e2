/*
 * Surrounds a work pull with its cache bookkeeping: the stored cursors go into the request
 * beforehand, and a successful page is saved together with the cursors computed from it.
 * page_cursors() reads only the response, so it runs before the database mutex is taken. It must
 * also run before has_demo_work() is read, because its scan sets that flag.
 */
#include "sdk/litework/pulls/lw_work_pull_executor.h"

#include "sdk/litework/cache/lw_database.h"
#include "sdk/litework/pulls/lw_record_json.h"

#include <algorithm>
#include <mutex>

namespace ov {
namespace litework {

bool CLWWorkPullExecutor::before_request()
{
    CLWDatabase& db = CLWDatabase::instance();
    std::lock_guard<std::mutex> lock(db.mutex());
    request()->set_cursors(WorkPullCursors::load(db, request()->work_types()));
    return true;
}

WorkPullCursors CLWWorkPullExecutor::page_cursors()
{
    CLWResponseWorkPull& page = *response();
    WorkPullCursors cursors;
    // A page without works returns this start value unchanged.
    cursors.min_workid = kNoMinimum;
    for (const std::vector<work_record>* list : {&page.works(), &page.changed_works()}) {
        for (const work_record& work : *list) {
            // changed_works() includes records with a negative status, so a demo item reported as
            // deleted still counts as present.
            if (work.workid == page.demo_workid()) {
                page.set_has_demo_work();
            }
            cursors.max_workid = std::max(cursors.max_workid, work.workid);
            cursors.min_workid = std::min(cursors.min_workid, work.workid);
            cursors.max_attr_time = std::max(cursors.max_attr_time, latest_record_time(work));
        }
    }
    // Removed members advance the attribute cursor too; without them it would stay behind a page
    // whose newest change is a removal.
    for (const AttributePtr& member : page.deleted_member_attrs()) {
        cursors.max_attr_time =
            std::max(cursors.max_attr_time, latest_time(member->ctime(), member->mtime()));
    }
    for (const AttributePtr& personal : page.personal_attrs()) {
        cursors.max_personal_attr_time =
            std::max(cursors.max_personal_attr_time, latest_time(personal->ctime(), personal->mtime()));
    }
    return cursors;
}

void CLWWorkPullExecutor::after_request(bool ok)
{
    // Done on failure as well, so the response still tells which types and direction were asked
    // for.
    response()->set_request_values(request()->pull_type(), request()->work_types());
    if (!ok) {
        return;
    }
    const WorkPullCursors cursors = page_cursors();
    CLWDatabase& db = CLWDatabase::instance();
    std::lock_guard<std::mutex> lock(db.mutex());
    const bool demo = response()->has_demo_work();
    if (!demo) {
        db.delete_work(response()->demo_workid());
    }
    // The cursors move in the transaction that saves the page, after its rows.
    db.save_work_pull(response()->works(), response()->changed_works(), response()->personal_attrs(), [&] {
        // With the demo item on the page the rows are saved but the stored cursors stay, so they
        // do not move past this page.
        if (!demo) {
            WorkPullCursors::save(db, request()->work_types(), cursors);
        }
    });
}

} // namespace litework
} // namespace ov
