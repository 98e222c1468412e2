/*
 * Gives each user database test a store of its own: a temporary directory with a copy of the
 * build's template, opened before the test body runs. Two short builders make the user and friend
 * records that tests pass in.
 */
#pragma once

#include "core/db/UserDB.h"
#include "core/db/tests/StorageTestSupport.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

namespace storagetest {

// A fresh 1001.db3 made from the build's template, opened.
class UserDBFixture : public StorageLogTest {
protected:
    void SetUp() override
    {
        db.SetTemplateDir(BuildTemplateDir());
        writeTemplate();
        ASSERT_TRUE(db.OpenAndUpgrade(path));
    }
    void writeTemplate() { ovtest::writeFile(path, ovtest::readFile(BuildTemplateDir() + "/1001.db3")); }

    // Declared first because path is initialised from it, and because members are destroyed in
    // reverse, so the store goes before its directory.
    ovtest::TempDir dir;
    std::string path = dir.file("1001.db3");
    UserDB db;
};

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
