// The message store's backup copy and the restore of a damaged file while
// other threads are using the store.
#include "MsgDBFixture.h"

#include "common/util/OHelperFile.h"
#include "core/base/ModuleDBFatalError.h"
#include "core/db/tests/StorageTestSupport.h"
#include "testing/TestTime.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

namespace msg_db_recovery_test {

namespace {

using storagetest::DamagePages;
using storagetest::RawRows;

// A store whose lock a test can hold, as a call running on another thread does.
class HeldMsgDB : public MsgDB {
public:
    SharedLock HoldLikeACall() { return SharedLock(lock); }
};

class MsgDBRecoveryTest : public MsgDBFixture {
protected:
    // Files beside the store set aside as damaged.
    int setAsideCount() const
    {
        int count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
            const std::string name = entry.path().filename().string();
            count +=
                name.rfind("1002.db3.", 0) == 0 && name.size() > 4 && name.substr(name.size() - 4) == ".err";
        }
        return count;
    }
    ino_t inodeOf(const std::string& file) const
    {
        struct stat info {};
        return ::stat(file.c_str(), &info) == 0 ? info.st_ino : 0;
    }
    // Enough rows through a second connection that a backup takes many steps.
    void fillStore(int rows)
    {
        sqlExec("with recursive n(x) as (select 1 union all select x+1 from n limit " + std::to_string(rows) +
                ") insert into msg(id,time,room_id,from_uid,text,version) "
                "select 'bulk'||x, x, '9@im', 2, hex(randomblob(120)), 250 from n;");
    }
    std::string backup() const { return path + ".latestbackup"; }
    // Waits for cond, at most ten seconds.
    template <class Cond> static bool waitFor(Cond cond)
    {
        const auto until = std::chrono::steady_clock::now() + ovtest::scaled(std::chrono::seconds(10));
        while (!cond()) {
            if (std::chrono::steady_clock::now() > until)
                return false;
            std::this_thread::yield();
        }
        return true;
    }
};

TEST_F(MsgDBRecoveryTest, backupSkipsAFileUnchangedSinceTheLastCopy)
{
    addMsg("a", "1@im", 10, 2);
    db.BackupDBLocked();
    const ino_t first = inodeOf(backup());
    ASSERT_NE(first, 0u);
    db.BackupDBLocked();
    EXPECT_EQ(inodeOf(backup()), first);

    addMsg("b", "1@im", 20, 2);
    db.BackupDBLocked();
    const ino_t second = inodeOf(backup());
    EXPECT_NE(second, first);
    EXPECT_EQ(RawRows(backup(), "select count(*) from msg;"), std::vector<std::string>{"2"});
    // The previous copy, freed in steps, is gone.
    EXPECT_FALSE(OHelper::IsFileExist(backup() + ".old"));

    // Written through another connection.
    sqlExec("update msg set text='changed' where id='a';");
    db.BackupDBLocked();
    EXPECT_NE(inodeOf(backup()), second);
    EXPECT_EQ(RawRows(backup(), "select text from msg where id='a';"), std::vector<std::string>{"changed"});

    std::filesystem::remove(backup());
    db.BackupDBLocked();
    EXPECT_EQ(RawRows(backup(), "select count(*) from msg;"), std::vector<std::string>{"2"});
}

TEST_F(MsgDBRecoveryTest, backupWhileAWriterStoresIsAConsistentCopy)
{
    fillStore(40000);
    std::atomic<bool> backingUp{true};
    std::atomic<int> written{0};
    std::thread writer([&] {
        for (int i = 0; backingUp; ++i) {
            addMsg("w" + std::to_string(i), "1@im", 100000 + i, 2);
            written = i + 1;
        }
    });
    ASSERT_TRUE(waitFor([&] { return written > 0; }));
    db.BackupDBLocked();
    const int writtenAfter = written;
    backingUp = false;
    writer.join();

    EXPECT_EQ(RawRows(backup(), "PRAGMA integrity_check;"), std::vector<std::string>{"ok"});
    EXPECT_EQ(RawRows(backup(), "select count(*) from msg where id like 'bulk%';"),
              std::vector<std::string>{"40000"});
    // The writer's messages up to some point, none missing before it.
    const std::vector<std::string> copied =
        RawRows(backup(), "select count(*), ifnull(max(time),99999)-99999 from msg where room_id='1@im';");
    ASSERT_EQ(copied.size(), 1u);
    const int count = std::stoi(copied[0].substr(0, copied[0].find('|')));
    EXPECT_EQ(copied[0], std::to_string(count) + "|" + std::to_string(count));
    EXPECT_GE(count, 1);
    EXPECT_LE(count, writtenAfter);
}

TEST_F(MsgDBRecoveryTest, backupToldToStopKeepsTheLastCopy)
{
    addMsg("a", "1@im", 10, 2);
    db.BackupDBLocked();
    fillStore(40000);
    const std::string before = ovtest::readFile(backup());
    int asked = 0;
    db.BackupDBLocked([&] { return ++asked < 2; });
    EXPECT_EQ(ovtest::readFile(backup()), before);
    EXPECT_FALSE(OHelper::IsFileExist(backup() + ".part"));
    EXPECT_TRUE(db.IsMsgExist("bulk1"));
}

TEST_F(MsgDBRecoveryTest, damageMetDuringAnotherCallIsRepairedOnceThatCallEnds)
{
    db.CloseDB();
    HeldMsgDB store;
    store.SetTemplateDir(templateDir());
    ASSERT_TRUE(store.Open(path));
    Orvan::RoomMsg kept = makeMsg("kept", "1@im", 10, 2);
    store.AddMsg(kept);
    store.BackupDBLocked();
    Orvan::RoomMsg lost = makeMsg("lost", "1@im", 20, 2);
    store.AddMsg(lost);
    ASSERT_TRUE(DamagePages(path, 2));

    std::mutex mutex;
    std::condition_variable changed;
    bool holding = false;
    bool release = false;
    std::thread call([&] {
        const auto hold = store.HoldLikeACall();
        std::unique_lock<std::mutex> guard(mutex);
        holding = true;
        changed.notify_all();
        changed.wait(guard, [&] { return release; });
    });
    {
        std::unique_lock<std::mutex> guard(mutex);
        changed.wait(guard, [&] { return holding; });
    }
    // Reads that fail on a row end quietly; the one whose statement cannot be
    // made is reported.
    bool failed = false;
    for (int i = 0; i < 3 && !failed; ++i) {
        try {
            Orvan::RoomMsg read;
            store.GetMsg("kept", read);
        } catch (const ModuleDBFatalError&) {
            failed = true;
        }
    }
    ASSERT_TRUE(failed);
    // The other call is still inside: its connection stays as it is.
    EXPECT_TRUE(store.IsOpen());
    EXPECT_EQ(setAsideCount(), 0);
    {
        std::lock_guard<std::mutex> guard(mutex);
        release = true;
    }
    changed.notify_all();
    call.join();

    EXPECT_EQ(setAsideCount(), 1);
    EXPECT_TRUE(store.IsMsgExist("kept"));
    EXPECT_FALSE(store.IsMsgExist("lost"));
}

TEST_F(MsgDBRecoveryTest, readersOnOtherThreadsOutliveTheRestoreOfADamagedFile)
{
    saveRoom("1@im", 1);
    for (int i = 0; i < 200; ++i)
        addMsg("m" + std::to_string(i), "1@im", i + 1, 2);
    db.BackupDBLocked();
    addMsg("lost", "1@im", 1000, 2);
    std::atomic<bool> reading{true};
    // Readers park here between reads while the file is damaged.
    std::mutex mutex;
    std::condition_variable changed;
    bool paused = false;
    int parked = 0;
    std::atomic<int> calls{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r) {
        readers.emplace_back([&] {
            while (reading) {
                {
                    std::unique_lock<std::mutex> guard(mutex);
                    if (paused) {
                        ++parked;
                        changed.notify_all();
                        changed.wait_for(guard, ovtest::scaled(std::chrono::seconds(10)),
                                         [&] { return !paused; });
                        --parked;
                    }
                }
                try {
                    std::vector<Orvan::RoomMsg> page;
                    db.GetMsgsOlderThanTime("1@im", 20, 0, page);
                    Orvan::RoomMsg msg;
                    db.GetMsg("m7", msg);
                    db.GetRoomList();
                    db.GetCountOfRoomMsgs("1@im");
                } catch (const ModuleDBFatalError&) {
                }
                ++calls;
            }
        });
    }
    ASSERT_TRUE(waitFor([&] { return calls > 30; }));
    // Damaged while no read is open, so that the readers' next reads see it.
    {
        std::unique_lock<std::mutex> guard(mutex);
        paused = true;
        EXPECT_TRUE(
            changed.wait_for(guard, ovtest::scaled(std::chrono::seconds(10)), [&] { return parked == 3; }));
        EXPECT_TRUE(DamagePages(path, 2));
        paused = false;
    }
    changed.notify_all();
    // Readers meet the damage; the restore waits until none of them is inside.
    EXPECT_TRUE(waitFor([&] { return setAsideCount() == 1; }));
    const int before = calls;
    EXPECT_TRUE(waitFor([&] { return calls > before + 30; }));
    reading = false;
    for (std::thread& reader : readers)
        reader.join();

    EXPECT_EQ(setAsideCount(), 1);
    EXPECT_TRUE(db.IsMsgExist("m199"));
    EXPECT_FALSE(db.IsMsgExist("lost"));
    EXPECT_EQ(RawRows(path, "PRAGMA integrity_check;"), std::vector<std::string>{"ok"});
}

} // namespace

} // namespace msg_db_recovery_test
