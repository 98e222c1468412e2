#pragma once

#include "sdk/litework/attribute_ids.h"

#include <cstdint>
#include <string>

// What the work-item cache reads share: attribute ids, member roles, kinds.
namespace LwDBRead {

using namespace ov::litework;

// Ids the module's attribute table does not name.
inline constexpr int32_t kAttrLastReply = 115;
inline constexpr int32_t kAttrReadMark = 401;
inline constexpr int32_t kAttrTaskStatus = 2100;
inline constexpr int32_t kAttrTaskTime = 2101;
inline constexpr int32_t kAttrTaskRemind = 2102;

// Roles of a member row.
inline constexpr int32_t kRoleCreator = 0;
inline constexpr int32_t kRoleSendScope = 1;
inline constexpr int32_t kRoleSecond = 2;
inline constexpr int32_t kRoleTask = 3;

inline constexpr int32_t kTypeTask = 1;

// The deadline and reminder advance of a task's time text; both left as they
// are when the deadline is missing or not a 64-bit decimal number.
void ReadTaskTime(const std::string& text, int64_t& expires, int32_t& advance);

} // namespace LwDBRead
