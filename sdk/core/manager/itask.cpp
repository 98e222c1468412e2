/*
 * Holds the out-of-line defaults for ITask's construction, copying and destruction.
 */
#include "sdk/core/manager/itask.h"

namespace ov {

ITask::ITask() = default;
ITask::ITask(const ITask&) = default;
ITask& ITask::operator=(const ITask&) = default;
ITask::~ITask() = default;

} // namespace ov
