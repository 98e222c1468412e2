/*
 * Supplies the bodies for the constructors, copies and destructors that the user log interfaces
 * declare. They are plain defaults, placed here so that the exported classes have them defined
 * once, inside the library.
 */
#include "sdk/litework/pulls/ilw_work_user_logs.h"

namespace ov {
namespace litework {

ILWRequestWorkUserLogs::ILWRequestWorkUserLogs() = default;
ILWRequestWorkUserLogs::ILWRequestWorkUserLogs(const ILWRequestWorkUserLogs&) = default;
ILWRequestWorkUserLogs& ILWRequestWorkUserLogs::operator=(const ILWRequestWorkUserLogs&) = default;
ILWRequestWorkUserLogs::~ILWRequestWorkUserLogs() = default;

ILWResponseWorkUserLogs::ILWResponseWorkUserLogs() = default;
ILWResponseWorkUserLogs::ILWResponseWorkUserLogs(const ILWResponseWorkUserLogs&) = default;
ILWResponseWorkUserLogs& ILWResponseWorkUserLogs::operator=(const ILWResponseWorkUserLogs&) = default;
ILWResponseWorkUserLogs::~ILWResponseWorkUserLogs() = default;

} // namespace litework
} // namespace ov
