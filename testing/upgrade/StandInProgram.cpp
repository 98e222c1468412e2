// A stand-in for a program the updater starts or ends: writes its arguments,
// one a line, to "<its own path>.args", its user id to "<path>.uid" and its
// HOME and XDG_ variables to "<path>.env"; with ORVAN_STANDIN_LINGER set it
// then stays until it is ended (at most a minute).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

bool writeAtomically(const std::string& path, const std::string& text)
{
    const std::string part = path + ".part";
    FILE* file = std::fopen(part.c_str(), "wb");
    if (!file)
        return false;
    const bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    return std::fclose(file) == 0 && ok && std::rename(part.c_str(), path.c_str()) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return 2;
    const std::string path(self, static_cast<size_t>(n));
    std::string args;
    for (int i = 1; i < argc; ++i)
        args += std::string(argv[i]) + "\n";
    std::vector<std::string> folders;
    for (char** it = environ; it && *it; ++it) {
        const std::string entry = *it;
        if (entry.rfind("HOME=", 0) == 0 || entry.rfind("XDG_", 0) == 0)
            folders.push_back(entry + "\n");
    }
    std::sort(folders.begin(), folders.end());
    std::string env;
    for (const std::string& entry : folders)
        env += entry;
    // The arguments last: a test that waits for them finds the rest written.
    if (!writeAtomically(path + ".uid", std::to_string(::getuid()) + "\n") ||
        !writeAtomically(path + ".env", env) || !writeAtomically(path + ".args", args))
        return 1;
    if (std::getenv("ORVAN_STANDIN_LINGER")) {
        for (int i = 0; i < 600; ++i)
            ::usleep(100 * 1000);
    }
    return 0;
}
