#pragma once

// The child side of the client scale benchmark. It runs the program's own
// start-up (OrvanApp) with the program folder and account the parent names,
// signs in through the login window, measures, prints each result as
// "RESULT <key> <value>" and ends the program with SIGTERM, as a logout does,
// so that the program shuts down normally.
namespace orvanbench {
namespace ScaleChild {

constexpr const char* kFlag = "--scale-child";
// Modes: sign in only, sign in and go through the views, or a first sign-in
// (the organisation stored) followed by the views that read the organisation.
constexpr const char* kSignIn = "signin";
constexpr const char* kViews = "views";
constexpr const char* kFirstSignIn = "first";
constexpr const char* kBigRoom = "quanyuan@conference.im.orvan.net";
constexpr const char* kSmallRoom = "xiangmu@conference.im.orvan.net";
constexpr const char* kLargeDepartment = "客户服务热线部";
constexpr int kPhotos = 20000;
constexpr int kMembers = 100000;
// The stack's company size when it is not kMembers, named to the child in the
// environment.
constexpr const char* kMembersVariable = "ORVANBENCH_MEMBERS";
int members();

// argv: program, kFlag, mode, program folder, account, then the program's own arguments.
int run(int argc, char** argv);

} // namespace ScaleChild
} // namespace orvanbench
