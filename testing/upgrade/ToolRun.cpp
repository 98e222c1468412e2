#include "testing/upgrade/ToolRun.h"

#include "testing/TempDir.h"

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace ovtest {

int runTool(const std::vector<std::string>& argv, const std::string& folder)
{
    std::vector<std::string> texts = argv;
    std::vector<char*> pointers;
    for (std::string& text : texts)
        pointers.push_back(&text[0]);
    pointers.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    if (!folder.empty())
        ::posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t pid = -1;
    const int rc = texts.empty()
                       ? -1
                       : ::posix_spawnp(&pid, texts[0].c_str(), &actions, nullptr, pointers.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return -1;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

bool buildPackage(const std::string& folder, const std::string& name, const std::string& wxs)
{
    const std::string source = folder + "/" + name + ".wxs";
    writeFile(source, wxs);
    return runTool({"wixl", "-o", name + ".msi", name + ".wxs"}, folder) == 0;
}

bool alterPackage(const std::string& package, const std::vector<std::string>& queries)
{
    std::vector<std::string> argv{"msibuild", package};
    for (const std::string& query : queries) {
        argv.push_back("-q");
        argv.push_back(query);
    }
    return runTool(argv) == 0;
}

} // namespace ovtest
