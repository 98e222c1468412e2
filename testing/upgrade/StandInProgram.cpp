// A stand-in for a program the updater starts or ends: writes its arguments,
// one a line, to "<its own path>.args" and its user id to "<path>.uid"; with
// ORVAN_STANDIN_LINGER set it then stays until it is ended (at most a minute).
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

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
    if (!writeAtomically(path + ".uid", std::to_string(::getuid()) + "\n") ||
        !writeAtomically(path + ".args", args))
        return 1;
    if (std::getenv("ORVAN_STANDIN_LINGER")) {
        for (int i = 0; i < 600; ++i)
            ::usleep(100 * 1000);
    }
    return 0;
}
