/*
 * Defines the attribute interface's defaulted constructors, assignment and destructor once, inside
 * the library that exports them.
 */
#include "sdk/litework/iattribute.h"

namespace ov {
namespace litework {

IAttribute::IAttribute() = default;
IAttribute::IAttribute(const IAttribute&) = default;
IAttribute& IAttribute::operator=(const IAttribute&) = default;
IAttribute::~IAttribute() = default;

} // namespace litework
} // namespace ov
