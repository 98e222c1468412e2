/*
 * Holds the out-of-line special members of the abstract classes for the log template exchange.
 * They are defaulted here rather than in the header, so classes derived from them in other modules
 * link to one exported set; no state is kept at this level.
 */
#include "sdk/litework/pulls/ilw_work_log_templates.h"

namespace ov {
namespace litework {

ILWRequestWorkLogTemplates::ILWRequestWorkLogTemplates() = default;
ILWRequestWorkLogTemplates::ILWRequestWorkLogTemplates(const ILWRequestWorkLogTemplates&) = default;
ILWRequestWorkLogTemplates&
ILWRequestWorkLogTemplates::operator=(const ILWRequestWorkLogTemplates&) = default;
ILWRequestWorkLogTemplates::~ILWRequestWorkLogTemplates() = default;

ILWResponseWorkLogTemplates::ILWResponseWorkLogTemplates() = default;
ILWResponseWorkLogTemplates::ILWResponseWorkLogTemplates(const ILWResponseWorkLogTemplates&) = default;
ILWResponseWorkLogTemplates&
ILWResponseWorkLogTemplates::operator=(const ILWResponseWorkLogTemplates&) = default;
ILWResponseWorkLogTemplates::~ILWResponseWorkLogTemplates() = default;

} // namespace litework
} // namespace ov
