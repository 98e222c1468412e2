/*
 * Builds small MSI packages by running command-line tools. Both buildClientPackage functions write
 * the files to be packed, compose a WiX text around them and hand it to buildPackage, which saves
 * it and runs wixl. alterPackage edits a finished package through msibuild. Both tools are started
 * by runTool, which reduces every outcome to one number, so callers only compare it with 0.
 */
#include "testing/upgrade/ToolRun.h"

#include "testing/TempDir.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

extern char** environ;

namespace ovtest {

// A const at namespace scope is local to its file unless an extern declaration comes first, so the
// header's declaration is what lets other files link to it.
const char kClientProductCode[] = "{11111111-2222-3333-4444-555555555555}";

namespace {

// The client's package as it is built: files at TARGETDIR and in "config".
std::string clientWxs()
{
    // wixl runs in the package's folder and finds each Source there: "app.cfg" lies beside "Orvan"
    // on disk and moves into "config" only when installed.
    return R"(<?xml version="1.0" encoding="utf-8"?>
<Wix xmlns="http://schemas.microsoft.com/wix/2006/wi">
  <Product Id=")" +
           std::string(kClientProductCode) +
           R"(" Name="Orvan" Language="1033" Version="3.1.0" Manufacturer="Orvan"
           UpgradeCode="{AAAAAAAA-2222-3333-4444-555555555555}">
    <Package InstallerVersion="200" Compressed="yes"/>
    <Media Id="1" Cabinet="data.cab" EmbedCab="yes"/>
    <Directory Id="TARGETDIR" Name="SourceDir">
      <Component Id="MAIN" Guid="{BBBBBBBB-2222-3333-4444-555555555555}">
        <File Id="ORVAN" Name="Orvan" Source="Orvan"/>
      </Component>
      <Directory Id="CONFIG" Name="config">
        <Component Id="CFG" Guid="{CCCCCCCC-2222-3333-4444-555555555555}">
          <File Id="APPCFG" Name="app.cfg" Source="app.cfg"/>
        </Component>
      </Directory>
    </Directory>
    <Feature Id="ALL" Level="1"><ComponentRef Id="MAIN"/><ComponentRef Id="CFG"/></Feature>
  </Product>
</Wix>
)";
}

} // namespace

int runTool(const std::vector<std::string>& argv, const std::string& folder)
{
    // posix_spawnp takes pointers to writable text, so the arguments are copied; texts must not
    // change once its addresses are in pointers.
    std::vector<std::string> texts = argv;
    std::vector<char*> pointers;
    for (std::string& text : texts)
        pointers.push_back(&text[0]);
    // The argument list ends at a null pointer.
    pointers.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    // The folder is changed in the child only, so the test process keeps its own working
    // directory.
    if (!folder.empty())
        ::posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t pid = -1;
    // An empty argv has no texts[0] to run and counts as a failed start.
    const int rc = texts.empty()
                       ? -1
                       : ::posix_spawnp(&pid, texts[0].c_str(), &actions, nullptr, pointers.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns its error number directly; on failure there is no child to wait for.
    if (rc != 0)
        return -1;
    int status = 0;
    // Death by a signal gives -1, which cannot be mistaken for an exit code, as those run from 0
    // to 255.
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

bool buildPackage(const std::string& folder, const std::string& name, const std::string& wxs)
{
    const std::string source = folder + "/" + name + ".wxs";
    writeFile(source, wxs);
    // The names carry no folder because wixl already runs in it; the package lands beside its
    // source.
    return runTool({"wixl", "-o", name + ".msi", name + ".wxs"}, folder) == 0;
}

namespace {

// The Directory and Component elements of one folder of files, sub-folders last.
std::string folderXml(const std::map<std::string, std::string>& files, const std::string& folder,
                      const std::string& name, int& n, std::string& refs)
{
    std::string xml;
    // Used as a sorted set, so several files below one sub-folder still give a single Directory
    // element.
    std::map<std::string, bool> children;
    for (const auto& [path, content] : files) {
        // folder is empty at the root and otherwise ends in "/", so "Misc/" does not match
        // "Misc2/a".
        if (path.compare(0, folder.size(), folder) != 0)
            continue;
        const std::string rest = path.substr(folder.size());
        const size_t slash = rest.find('/');
        if (slash != std::string::npos) {
            // With folder "Misc/", the path "Misc/Sound/msg.wav" leaves "Sound/msg.wav" and notes
            // the child "Sound"; the call for "Misc/Sound/" then leaves "msg.wav", which becomes a
            // component.
            children[rest.substr(0, slash)] = true;
            continue;
        }
        // The counter is shared by the whole recursion, so ids do not repeat. "Orvan" and
        // "Misc/Sound/msg.wav" give C1 and F1 for Orvan, D2 for Misc, D3 for Sound, and C4 and F4
        // for msg.wav.
        ++n;
        const std::string id = std::to_string(n);
        xml += "<Component Id=\"C" + id + "\" Guid=\"*\"><File Id=\"F" + id + "\" Name=\"" + rest +
               "\" Source=\"" + name + ".files/" + path + "\"/></Component>\n";
        // A component is installed only through a feature, so the references of all levels are
        // gathered for the one Feature element.
        refs += "<ComponentRef Id=\"C" + id + "\"/>";
    }
    for (const auto& [child, unused] : children) {
        xml += "<Directory Id=\"D" + std::to_string(++n) + "\" Name=\"" + child + "\">\n";
        xml += folderXml(files, folder + child + "/", name, n, refs) + "</Directory>\n";
    }
    return xml;
}

} // namespace

bool buildClientPackage(const std::string& folder, const std::string& name,
                        const std::map<std::string, std::string>& files)
{
    for (const auto& [path, content] : files) {
        const std::string file = folder + "/" + name + ".files/" + path;
        // Creates each parent folder from the top down. The search starts at 1 to skip the leading
        // slash of an absolute path; mkdir on a folder that already exists fails and changes
        // nothing.
        for (size_t slash = file.find('/', 1); slash != std::string::npos; slash = file.find('/', slash + 1))
            ::mkdir(file.substr(0, slash).c_str(), 0755);
        writeFile(file, content);
    }
    int n = 0;
    std::string refs;
    // Has to run before the text below is put together, since it also fills refs.
    const std::string tree = folderXml(files, "", name, n, refs);
    // Same product and upgrade codes as clientWxs(), but version 3.2.0 instead of 3.1.0.
    const std::string wxs = R"(<?xml version="1.0" encoding="utf-8"?>
<Wix xmlns="http://schemas.microsoft.com/wix/2006/wi">
  <Product Id=")" + std::string(kClientProductCode) +
                            R"(" Name="Orvan" Language="1033" Version="3.2.0" Manufacturer="Orvan"
           UpgradeCode="{AAAAAAAA-2222-3333-4444-555555555555}">
    <Package InstallerVersion="200" Compressed="yes"/>
    <Media Id="1" Cabinet="data.cab" EmbedCab="yes"/>
    <Directory Id="TARGETDIR" Name="SourceDir">
)" + tree + R"(    </Directory>
    <Feature Id="ALL" Level="1">)" + refs +
                            R"(</Feature>
  </Product>
</Wix>
)";
    return buildPackage(folder, name, wxs);
}

bool alterPackage(const std::string& package, const std::vector<std::string>& queries)
{
    std::vector<std::string> argv{"msibuild", package};
    for (const std::string& query : queries) {
        // Each statement needs its own "-q" in front of it.
        argv.push_back("-q");
        argv.push_back(query);
    }
    return runTool(argv) == 0;
}

bool buildClientPackage(const std::string& folder, const std::string& name)
{
    writeFile(folder + "/Orvan", "client");
    writeFile(folder + "/app.cfg", "{}\n");
    return buildPackage(folder, name, clientWxs());
}

} // namespace ovtest
