#pragma once

#include "sdk/core/sdk_export.h"

// Base of the SDK's feature modules ("liteapp", "litework", "ft").
class OVSDK_API IModule {
public:
    virtual int version() const = 0;
    virtual int min_version() const = 0;

    IModule();
    IModule(const IModule& other);
    IModule& operator=(const IModule& other);
    virtual ~IModule();
};
