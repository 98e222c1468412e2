#pragma once

#include "core/db/msgdb/MsgDB.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

// A fresh message database, opened against the template the build made.
class MsgDBFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;

    // The build's program folder, where the templates are.
    static std::string templateDir();
    // Lines of the "core-sqlite" and "OrvanCore" logs.
    static std::vector<std::string> logLines(const std::string& logger);

    static Orvan::RoomMsg makeMsg(const std::string& id, const std::string& room, int64_t time, uint32_t from,
                                  int type = 1, const std::string& text = std::string(), int read = 0);
    Orvan::RoomMsg addMsg(const std::string& id, const std::string& room, int64_t time, uint32_t from,
                          int type = 1, const std::string& text = std::string(), int read = 0);
    void saveRoom(const std::string& id, int type, const std::string& name = std::string());

    // Straight SQL on the database file through a second connection.
    int64_t sqlInt(const std::string& sql) const;
    std::string sqlText(const std::string& sql) const;
    void sqlExec(const std::string& sql) const;
    static void sqlExecOn(const std::string& file, const std::string& sql);

    ovtest::TempDir dir;
    std::string path;
    MsgDB db;
};
