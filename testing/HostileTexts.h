#pragma once

namespace ovtest {

// Texts that another user or a server controls and that Qt would read as
// HTML: pictures naming a device that never ends, one that blocks, a local
// file in capitals, plain markup, and markup that closes a container first.
struct HostileText {
    const char* name;
    const char* text;
};

inline constexpr HostileText kHostileTexts[] = {
    {"devZero", "<img src=\"/dev/zero\">"},
    {"devStdinCapitals", "<img SRC=\"/dev/stdin\">"},
    {"fileUrlCapitals", "<img src=\"FILE:///etc/hostname\">"},
    {"bold", "<b>x</b>"},
    {"closesDiv", "</div><img src=/dev/zero>"},
};

} // namespace ovtest
