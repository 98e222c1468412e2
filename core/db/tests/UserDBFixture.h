#pragma once

#include "core/db/UserDB.h"
#include "core/db/tests/StorageTestSupport.h"
#include "sdk/core/manager/imanager.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

namespace storagetest {

// A fresh 1001.db3 made from the build's template, opened.
class UserDBFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_logDir = new ovtest::TempDir;
        manager()->init(s_logDir->path().c_str(), 7);
    }
    static void TearDownTestSuite()
    {
        delete s_logDir;
        s_logDir = nullptr;
    }
    void SetUp() override
    {
        db.SetTemplateDir(BuildTemplateDir());
        writeTemplate();
        ASSERT_TRUE(db.OpenAndUpgrade(path));
    }
    void writeTemplate() { ovtest::writeFile(path, ovtest::readFile(BuildTemplateDir() + "/1001.db3")); }
    std::string logText() const { return ovtest::readFile(s_logDir->file("core-sqlite.log")); }

    static ovtest::TempDir* s_logDir;
    ovtest::TempDir dir;
    std::string path = dir.file("1001.db3");
    UserDB db;
};

inline ovtest::TempDir* UserDBFixture::s_logDir = nullptr;

inline Orvan::UserInfo User(unsigned uid, const std::string& name, const std::string& mobile = "")
{
    Orvan::UserInfo info;
    info.uid = uid;
    info.name = name;
    info.mobile = mobile;
    return info;
}

inline Orvan::FriendInfo Friend(unsigned uid, const std::string& name, int star = 0)
{
    Orvan::FriendInfo info;
    info.uid = uid;
    info.name = name;
    info.star = star;
    return info;
}

} // namespace storagetest
