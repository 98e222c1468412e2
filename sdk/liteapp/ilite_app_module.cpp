/*
 * Keeps the defaulted special members of the module interface and the handler's destructor out of
 * line, so the library holds their definitions for host programs.
 */
#include "sdk/liteapp/ilite_app_module.h"

#include "sdk/liteapp/lite_app_handler.h"

namespace ov {
namespace liteapp {

ILiteAppModule::ILiteAppModule() = default;
ILiteAppModule::ILiteAppModule(const ILiteAppModule&) = default;
ILiteAppModule& ILiteAppModule::operator=(const ILiteAppModule&) = default;
ILiteAppModule::~ILiteAppModule() = default;

const char* ILiteAppModule::platform_version() const
{
    return "1.1";
}

LiteAppHandler::~LiteAppHandler() = default;

} // namespace liteapp
} // namespace ov
