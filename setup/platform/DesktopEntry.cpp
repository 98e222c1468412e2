#include "setup/platform/DesktopEntry.h"

#include "setup/platform/InvokingUser.h"
#include "setup/platform/SetupFiles.h"
#include "setup/platform/UserFolders.h"

namespace setup {
namespace {

bool oneLine(const std::string& text)
{
    return text.find_first_of("\r\n") == std::string::npos;
}

// A string value: backslashes doubled (the key's own escape level).
std::string stringValue(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        if (c == '\\')
            out += '\\';
        out += c;
    }
    return out;
}

// The link's file name without its extension.
std::string entryName(const std::string& linkPath)
{
    const size_t slash = linkPath.rfind('/');
    std::string name = slash == std::string::npos ? linkPath : linkPath.substr(slash + 1);
    const size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

} // namespace

std::string DesktopExecArgument(const std::string& program)
{
    // Inside double quotes '"', '`', '$' and '\' take a backslash; then the
    // string value escapes every backslash once more, and '%' is doubled.
    std::string quoted;
    for (const char c : program) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        quoted += c == '%' ? std::string("%%") : std::string(1, c);
    }
    return "\"" + stringValue(quoted) + "\"";
}

bool WriteDesktopEntry(const std::string& linkPath, const std::string& program, const std::string& workFolder)
{
    // Entries are the invoking user's, also when root writes them for them.
    AsInvokingUser asUser;
    if (!oneLine(linkPath) || !oneLine(program) || !oneLine(workFolder) || !MakeDirs(linkPath))
        return false;
    std::string entry = "[Desktop Entry]\nType=Application\nName=" + stringValue(entryName(linkPath)) +
                        "\nExec=" + DesktopExecArgument(program) + "\n";
    if (!workFolder.empty())
        entry += "Path=" + stringValue(workFolder) + "\n";
    entry += "Terminal=false\n";
    return ReplaceFile(linkPath, entry.data(), entry.size(), 0755);
}

std::string AutostartEntryPath(const std::string& name)
{
    const std::string config = UserConfigFolder();
    return config.empty() ? std::string() : config + "/autostart/" + name + ".desktop";
}

} // namespace setup
