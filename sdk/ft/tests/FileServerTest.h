#pragma once

#include "sdk/ft/module_impl.h"

#include "testing/TempDir.h"
#include "testing/net/FakeFileServer.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <string>

// Bytes that differ from one offset to the next, so a misplaced piece shows.
inline std::string pattern(size_t size)
{
    std::string data(size, '\0');
    for (size_t i = 0; i < size; ++i)
        data[i] = static_cast<char>((i * 131 + 7) % 251);
    return data;
}

inline Json::Value jsonOf(const std::string& text)
{
    Json::Value value;
    Json::Reader().parse(text, value);
    return value;
}

// The module pointed at a fake file server, with its database in a folder of
// the test's own.
class FileServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        module()->set_server("127.0.0.1", server.port());
        module()->open_db(dir.file("ft.db").c_str());
        module()->create_tables();
    }

    static ov::ft::ModuleImpl* module() { return ov::ft::ModuleImpl::instance(); }

    ovtest::TempDir dir;
    ovtest::FakeFileServer server;
};
