/*
 * Gives the message database tests an open database, helpers that build and store messages and
 * rooms, and raw SQL by file path that goes around db. The first suite to run sets up logging in a
 * directory that later suites share; SetUp then opens the database for each test.
 */
#include "MsgDBFixture.h"

#include "core/base/LogWriter.h"
#include "sdk/core/manager/imanager.h"
#include "testing/LogReader.h"

#include "core/db/tests/StorageTestSupport.h"

namespace {

ovtest::TempDir* g_logDir = nullptr;

} // namespace

void MsgDBFixture::SetUpTestSuite()
{
    if (!g_logDir) {
        g_logDir = new ovtest::TempDir;
        manager()->init(g_logDir->path().c_str(), 7);
        LogWriter::Instance().SetLogSwitch(true);
    }
}

void MsgDBFixture::TearDownTestSuite() {}

void MsgDBFixture::SetUp()
{
    path = dir.file("1002.db3");
    db.SetTemplateDir(templateDir());
    db.SetOwnJid("100@im.test");
    // A failed open is fatal here, so the test body does not run without a database.
    ASSERT_TRUE(db.Open(path));
}

std::string MsgDBFixture::templateDir()
{
    return storagetest::BuildTemplateDir();
}

// Needs SetUpTestSuite to have run, as g_logDir is null before it.
std::vector<std::string> MsgDBFixture::logLines(const std::string& logger)
{
    return ovtest::readLogLines(g_logDir->file(logger + ".log"));
}

Orvan::RoomMsg MsgDBFixture::makeMsg(const std::string& id, const std::string& room, int64_t time,
                                     uint32_t from, int type, const std::string& text, int read)
{
    Orvan::RoomMsg msg;
    msg.id = id;
    msg.room_id = room;
    msg.time = time;
    msg.from_uid = from;
    msg.type = type;
    // Empty text is filled in for type 1, so id "m1" gives "text m1"; other types keep it empty.
    msg.text = text.empty() && type == 1 ? "text " + id : text;
    msg.read = read;
    return msg;
}

Orvan::RoomMsg MsgDBFixture::addMsg(const std::string& id, const std::string& room, int64_t time,
                                    uint32_t from, int type, const std::string& text, int read)
{
    Orvan::RoomMsg msg = makeMsg(id, room, time, from, type, text, read);
    db.AddMsg(msg);
    return msg;
}

void MsgDBFixture::saveRoom(const std::string& id, int type, const std::string& name)
{
    Orvan::RoomInfo info;
    info.id = id;
    info.type = type;
    info.name = name;
    info.active = 1;
    db.SaveRoom(info);
}

// No row, empty text and NULL all give 0, so an expected 0 does not tell them apart; text that
// does not begin with a number makes stoll throw.
int64_t MsgDBFixture::sqlInt(const std::string& sql) const
{
    const std::string text = sqlText(sql);
    return text.empty() || text == "<null>" ? 0 : std::stoll(text);
}

std::string MsgDBFixture::sqlText(const std::string& sql) const
{
    const std::vector<std::string> rows = storagetest::RawRows(path, sql);
    return rows.empty() ? std::string() : rows.front();
}

void MsgDBFixture::sqlExec(const std::string& sql) const
{
    sqlExecOn(path, sql);
}

void MsgDBFixture::sqlExecOn(const std::string& file, const std::string& sql)
{
    // A failure is recorded with its SQL, but the test goes on.
    EXPECT_TRUE(storagetest::RawExec(file, sql)) << sql;
}
