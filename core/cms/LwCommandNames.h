/*
 * Gives each work and reply action one shared spelling, as inline constexpr arrays that many
 * source files can include without a duplicate definition. The text before the dot tells whether
 * the action concerns a work item or a reply.
 */
#pragma once

// Action names of the work-collaboration module's requests and change notices.
namespace LwCommand {

// These are char arrays, so == between two of them compares addresses; compare through std::string
// or strcmp.
inline constexpr char kWorkPost[] = "work.post";
inline constexpr char kWorkReply[] = "work.reply";
inline constexpr char kWorkUpdate[] = "work.update";
inline constexpr char kWorkDelete[] = "work.delete";
inline constexpr char kWorkHide[] = "work.hide";
inline constexpr char kWorkLike[] = "work.like";
inline constexpr char kWorkPull[] = "work.pull";
inline constexpr char kWorkReadDetail[] = "work.read_detail";
inline constexpr char kWorkSetMember[] = "work.set_member";
inline constexpr char kWorkTask2Chat[] = "work.task2chat";
inline constexpr char kWorkTaskClose[] = "work.task_close";
inline constexpr char kWorkLogTemplates[] = "work.log_templates";
inline constexpr char kWorkChanged[] = "work.changed";
inline constexpr char kReplyChanged[] = "reply.changed";
inline constexpr char kReplyDelete[] = "reply.delete";
inline constexpr char kReplyPull[] = "reply.pull";
inline constexpr char kReplyRead[] = "reply.read";
inline constexpr char kReplySetFlag[] = "reply.set_flag";

} // namespace LwCommand
