/*
 * Holds the out-of-line defaults for IModule's construction, copying and destruction.
 */
#include "sdk/core/manager/imodule.h"

IModule::IModule() = default;
IModule::IModule(const IModule&) = default;
IModule& IModule::operator=(const IModule&) = default;
IModule::~IModule() = default;
