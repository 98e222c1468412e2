#pragma once

#include "sdk/liteapp/iapp_info.h"
#include "sdk/liteapp/liteapp_store.h"

#include <json/value.h>

namespace ov {
namespace liteapp {

// The server's record of an app, kept as a row of "apps".
class AppRemoteInfo : public IAppRemoteInfo {
public:
    const char* appid() const override { return m_row.appid.c_str(); }
    const char* bind_orgid() const override { return m_row.bind_orgid.c_str(); }
    const char* bind_euid() const override { return m_row.bind_euid.c_str(); }
    const char* name() const override { return m_row.name.c_str(); }
    const char* icon() const override { return m_row.icon.c_str(); }
    const char* cateid() const override { return m_row.cateid.c_str(); }
    const char* resource() const override { return m_row.resource.c_str(); }
    int version() const override { return m_row.version; }

    const AppRow& row() const { return m_row; }
    // One app item of the server's answer.
    void from_json(const Json::Value& item);
    // The stored row; an empty record (version 0) when there is none.
    void load(const std::string& appid);

private:
    AppRow m_row;
};

} // namespace liteapp
} // namespace ov
