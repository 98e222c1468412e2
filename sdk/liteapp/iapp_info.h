/*
 * Declares the two read-only records the host sees, the installed package's description and the
 * server's view of an app. Constructors, assignment and destructors are only declared here and
 * defaulted in the source files, so their code lives in the library.
 */
#pragma once

#include "sdk/core/sdk_export.h"

namespace ov {
namespace liteapp {

// An installed app package's description (its "package.json").
class OVSDK_API IAppInfo {
public:
    IAppInfo();
    IAppInfo(const IAppInfo& other);
    IAppInfo& operator=(const IAppInfo& other);
    virtual ~IAppInfo();

    virtual int type() const = 0;
    // In AppInfo the returned texts point into the record's own strings, so they last no longer
    // than the record.
    virtual const char* rn_target_version() const = 0;
    virtual const char* entry() const = 0;
    virtual const char* resource() const = 0;
    virtual int orientation() const = 0;
    // At least 1 once a package was read; 0 in the empty record.
    virtual int version() const = 0;
    virtual const char* version_name() const = 0;
};

// What the lite-app server says about an app.
class OVSDK_API IAppRemoteInfo {
public:
    IAppRemoteInfo();
    IAppRemoteInfo(const IAppRemoteInfo& other);
    IAppRemoteInfo& operator=(const IAppRemoteInfo& other);
    virtual ~IAppRemoteInfo();

    virtual const char* appid() const = 0;
    virtual const char* bind_orgid() const = 0;
    virtual const char* bind_euid() const = 0;
    virtual const char* name() const = 0;
    virtual const char* icon() const = 0;
    virtual const char* cateid() const = 0;
    virtual const char* resource() const = 0;
    virtual int version() const = 0;
};

} // namespace liteapp
} // namespace ov
