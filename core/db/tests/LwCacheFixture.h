#pragma once

#include "core/db/LwCacheLock.h"
#include "core/db/LwDB.h"
#include "core/db/tests/DataModelFixture.h"
#include "sdk/litework/attribute.h"
#include "sdk/litework/cache/lw_database.h"
#include "sdk/litework/cache/lw_records.h"
#include "sdk/litework/module_impl.h"

#include <mutex>
#include <string>
#include <vector>

namespace storagetest {

// An account whose lw.db3 is opened as after a login: by the data model, then
// by the litework module, which lays out its tables, then the core's view.
// Rows reach the cache through the module's own saving code.
class LwCacheFixture : public DataModelFixture {
protected:
    using AttributePtr = ov::litework::AttributePtr;
    using work_record = ov::litework::work_record;

    void SetUp() override
    {
        DataModelFixture::SetUp();
        ASSERT_TRUE(model->SetAccount("139"));
        LwCacheLock::SetModule(&module());
        module().open_db(model->GetLwDBPath().c_str());
        model->OpenLwDB();
        ASSERT_TRUE(db().IsOpen());
        db().CreateLogAuthView();
    }
    void TearDown() override
    {
        LwCacheLock::SetModule(nullptr);
        DataModelFixture::TearDown();
    }
    LwDB& db() { return model->GetLwDB(); }
    // The module of this process's SDK code.
    static ov::litework::ILiteWorkModule& module() { return *ov::litework::ModuleImpl::instance(); }

    // A row of a work or reply: category and master the item itself.
    static AttributePtr attr(int32_t attrid, int64_t master, int64_t slave, int64_t value,
                             const std::string& text = std::string(), int64_t ctime = 0)
    {
        AttributePtr a = ov::litework::make_attribute(attrid, value, text.c_str());
        a->set_cateid(master);
        a->set_masterid(master);
        a->set_slaveid(slave);
        a->set_ctime(ctime);
        return a;
    }
    static work_record work(int64_t workid, int32_t type, int64_t ctime, std::vector<AttributePtr> attributes,
                            int32_t status = 0)
    {
        work_record w;
        w.workid = workid;
        w.type = type;
        w.ctime = ctime;
        w.status = status;
        w.attributes = std::move(attributes);
        return w;
    }
    // A work with its creator row, as every pulled work has.
    static work_record created(int64_t workid, int32_t type, int64_t ctime, uint32_t creator,
                               std::vector<AttributePtr> more = {})
    {
        more.push_back(attr(104, workid, creator, 0, "作者" + std::to_string(creator)));
        return work(workid, type, ctime, std::move(more));
    }
    // Saved as a pull saves its page.
    static void pull(const std::vector<work_record>& works, const std::vector<AttributePtr>& personal = {})
    {
        auto& cache = ov::litework::CLWDatabase::instance();
        std::lock_guard<std::mutex> lock(cache.mutex());
        cache.save_work_pull(works, {}, personal);
    }
    // The user's read mark on a work, as reading it stores it.
    static void markRead(uint32_t uid, int64_t workid, int64_t mark = 0)
    {
        module().set_attribute(uid, 401, uid, workid, mark, "");
    }
};

} // namespace storagetest
