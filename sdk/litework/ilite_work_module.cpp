/*
 * Defines the module interface's defaulted constructors, assignment and destructor once, inside
 * the library; the operations themselves stay pure virtual.
 */
#include "sdk/litework/ilite_work_module.h"

namespace ov {
namespace litework {

ILiteWorkModule::ILiteWorkModule() = default;
ILiteWorkModule::ILiteWorkModule(const ILiteWorkModule&) = default;
ILiteWorkModule& ILiteWorkModule::operator=(const ILiteWorkModule&) = default;
ILiteWorkModule::~ILiteWorkModule() = default;

} // namespace litework
} // namespace ov
