/*
 * Defines the special members of the work pull's abstract request and response away from their
 * header, which leaves includers with declarations only and the library with the one definition of
 * each.
 */
#include "sdk/litework/pulls/ilw_work_pull.h"

namespace ov {
namespace litework {

ILWRequestWorkPull::ILWRequestWorkPull() = default;
ILWRequestWorkPull::ILWRequestWorkPull(const ILWRequestWorkPull&) = default;
ILWRequestWorkPull& ILWRequestWorkPull::operator=(const ILWRequestWorkPull&) = default;
ILWRequestWorkPull::~ILWRequestWorkPull() = default;

ILWResponseWorkPull::ILWResponseWorkPull() = default;
ILWResponseWorkPull::ILWResponseWorkPull(const ILWResponseWorkPull&) = default;
ILWResponseWorkPull& ILWResponseWorkPull::operator=(const ILWResponseWorkPull&) = default;
ILWResponseWorkPull::~ILWResponseWorkPull() = default;

} // namespace litework
} // namespace ov
