/*
 * Finds the user's folders on a Linux desktop and hands them out as a table of plain functions.
 * Base folders come from an XDG variable or a default under $HOME, and folders such as Music are
 * looked up in user-dirs.dirs first. Nothing is cached, so a changed variable or file shows at the
 * next call. An unknown folder is passed along as an empty string.
 */
#include "core/client/XdgUserPaths.h"

#include <cstdlib>
#include <fstream>

namespace {

// The application's own sub-folder of the per-user locations.
const char kAppFolder[] = "Orvan";

std::string Env(const char* name)
{
    // getenv gives null for an unset variable, and a std::string must not be built from null.
    // Unset and empty thus look the same to the callers.
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

std::string Home()
{
    return Env("HOME");
}

// An absolute $<name>, else $HOME/<fallback>; "" when neither is known.
std::string BaseDir(const char* name, const char* fallback)
{
    const std::string value = Env(name);
    if (!value.empty() && value[0] == '/')
        return value;
    // With HOME=/home/ann and XDG_CACHE_HOME unset or relative, such as "tmp", CacheHome gives
    // /home/ann/.cache.
    const std::string home = Home();
    return home.empty() ? std::string() : home + "/" + fallback;
}

// An empty base stays empty; joined blindly it would give "/fonts", a folder at the file system
// root.
std::string Sub(const std::string& base, const char* name)
{
    return base.empty() ? std::string() : base + "/" + name;
}

// The quoted value of a user-dirs.dirs line; "$HOME" expands, other text is kept.
bool ParseUserDirLine(const std::string& line, const std::string& key, std::string& value)
{
    // The prefix takes in the equals sign and the opening quote and must start the line, so a
    // commented, indented or unquoted entry does not match.
    const std::string prefix = key + "=\"";
    if (line.compare(0, prefix.size(), prefix) != 0)
        return false;
    const size_t end = line.find('"', prefix.size());
    if (end == std::string::npos)
        return false;
    value = line.substr(prefix.size(), end - prefix.size());
    // With HOME=/home/ann, the line XDG_MUSIC_DIR="$HOME/Audio" gives "$HOME/Audio" and then
    // /home/ann/Audio.
    if (value.compare(0, 5, "$HOME") == 0)
        value = Home() + value.substr(5);
    return !value.empty() && value[0] == '/';
}

std::string ConfigHome()
{
    return BaseDir("XDG_CONFIG_HOME", ".config");
}
std::string DataHome()
{
    return BaseDir("XDG_DATA_HOME", ".local/share");
}
std::string CacheHome()
{
    return BaseDir("XDG_CACHE_HOME", ".cache");
}

std::string Desktop()
{
    return XdgUserDir("DESKTOP", "Desktop");
}
std::string Documents()
{
    return XdgUserDir("DOCUMENTS", "Documents");
}
std::string Fonts()
{
    return Sub(DataHome(), "fonts");
}
std::string Applications()
{
    return Sub(DataHome(), "applications");
}
std::string Music()
{
    return XdgUserDir("MUSIC", "Music");
}
std::string Movies()
{
    return XdgUserDir("VIDEOS", "Videos");
}
std::string Pictures()
{
    return XdgUserDir("PICTURES", "Pictures");
}
// Falls back to a fixed folder, so unlike the others it does not depend on $HOME and is never
// empty.
std::string Temp()
{
    const std::string tmp = Env("TMPDIR");
    return !tmp.empty() && tmp[0] == '/' ? tmp : std::string("/tmp");
}
std::string AppData()
{
    return Sub(DataHome(), kAppFolder);
}
std::string Cache()
{
    return Sub(CacheHome(), kAppFolder);
}
// Has no fallback: the result is empty unless the variable holds an absolute path.
std::string Runtime()
{
    const std::string dir = Env("XDG_RUNTIME_DIR");
    return !dir.empty() && dir[0] == '/' ? dir : std::string();
}
std::string Config()
{
    return Sub(ConfigHome(), kAppFolder);
}
std::string Download()
{
    return XdgUserDir("DOWNLOAD", "Downloads");
}

} // namespace

std::string XdgUserDir(const std::string& name, const std::string& fallback)
{
    const std::string home = Home();
    const std::string config = ConfigHome();
    if (!config.empty()) {
        std::ifstream in(config + "/user-dirs.dirs");
        const std::string key = "XDG_" + name + "_DIR";
        std::string line;
        std::string value;
        // The first usable line wins, and a matching line with a relative path does not end the
        // search. If the file cannot be opened, the loop body does not run and the fallback
        // applies.
        while (std::getline(in, line)) {
            if (ParseUserDirLine(line, key, value))
                return value;
        }
    }
    return home.empty() ? std::string() : home + "/" + fallback;
}

OSUserPathsApi XdgUserPathsApi()
{
    OSUserPathsApi api;
    api.desktop = &Desktop;
    api.documents = &Documents;
    api.fonts = &Fonts;
    api.applications = &Applications;
    api.music = &Music;
    api.movies = &Movies;
    api.pictures = &Pictures;
    api.temp = &Temp;
    api.home = &Home;
    api.appLocalData = &AppData;
    api.cache = &Cache;
    // The generic entries give the bare base folder, while cache, config and the data entries end
    // in the application's own sub-folder.
    api.genericCache = &CacheHome;
    api.genericData = &DataHome;
    api.runtime = &Runtime;
    api.config = &Config;
    api.download = &Download;
    api.genericConfig = &ConfigHome;
    api.appData = &AppData;
    // The two repeated entries use the same functions as their first ones, so the answers cannot
    // differ.
    api.appLocalDataAgain = &AppData;
    api.desktopAgain = &Desktop;
    return api;
}
