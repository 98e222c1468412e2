/*
 * Defines IManager's defaulted members out of line, destructor included.
 */
#include "sdk/core/manager/imanager.h"

namespace ov {

IManager::IManager() = default;
IManager::IManager(const IManager&) = default;
IManager& IManager::operator=(const IManager&) = default;
IManager::~IManager() = default;

} // namespace ov
