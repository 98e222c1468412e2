#pragma once
// A side of a direct transfer in a process of its own: a test program run
// with settings added to this environment, and the offer passed to it through
// a file instead of the IM server.
#include "core/base/JsonText.h"
#include "core/im/IMP2PRecords.h"
#include "testing/TestSelection.h"

#include <json/json.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <vector>

extern char** environ;

namespace peerprocess {

// Starts program (argv[0] that name) with the Google Test filter and this
// environment plus the settings ("NAME=value"); its process id, or -1 when it
// did not start.
inline pid_t start(const std::string& program, const std::string& filter,
                   const std::vector<std::string>& settings, const char* name = nullptr)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        env.push_back(*e);
    env.insert(env.end(), settings.begin(), settings.end());
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(&e[0]);
    envp.push_back(nullptr);
    std::string argv0 = name ? name : program;
    std::string filterArg = "--gtest_filter=" + filter;
    char* argv[] = {&argv0[0], &filterArg[0], nullptr};
    pid_t child = -1;
    return posix_spawn(&child, program.c_str(), nullptr, nullptr, argv, envp.data()) == 0 ? child : -1;
}

// This program again, under the name this process was started with, which
// selects this test file's tests (the tests of a folder share one program).
inline pid_t startSelf(const std::string& filter, const std::vector<std::string>& settings)
{
    return start(ovtest::programPath(), filter, settings, program_invocation_name);
}

// How far the process has come in the file through a descriptor it holds
// open (its offset); -1 when it holds none.
inline int64_t openFileOffset(pid_t pid, const std::string& path)
{
    struct stat file {};
    if (stat(path.c_str(), &file) != 0)
        return -1;
    const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    int64_t offset = -1;
    if (DIR* dir = opendir(fds.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            struct stat held {};
            if (entry->d_name[0] == '.' || stat((fds + "/" + entry->d_name).c_str(), &held) != 0 ||
                held.st_dev != file.st_dev || held.st_ino != file.st_ino)
                continue;
            std::ifstream info("/proc/" + std::to_string(pid) + "/fdinfo/" + entry->d_name);
            std::string key;
            long long pos = -1;
            if (info >> key >> pos && key == "pos:")
                offset = pos;
        }
        closedir(dir);
    }
    return offset;
}

// The size of the file a receive writes under its temporary name in folder
// (the one name there ending in ".part"); -1 when there is none.
inline int64_t partialSize(const std::string& folder)
{
    int64_t size = -1;
    if (DIR* dir = opendir(folder.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            struct stat st {};
            if (name.size() > 5 && name.compare(name.size() - 5, 5, ".part") == 0 &&
                stat((folder + "/" + name).c_str(), &st) == 0)
                size = st.st_size;
        }
        closedir(dir);
    }
    return size;
}

// Written whole under another name first: a reader polling for path never
// sees a part of it.
inline void writeOffer(const IMP2PFTAskData& offer, const std::string& path)
{
    Json::Value v(Json::objectValue);
    v["trans"] = offer.transId;
    v["name"] = offer.fileName;
    v["size"] = Json::Int64(offer.size);
    v["wan"] = offer.channel.wanIp;
    v["wanPort"] = offer.channel.wanPort;
    v["lan"] = offer.channel.lanIp;
    v["lanPort"] = offer.channel.lanPort;
    v["turn"] = offer.channel.turnIp;
    v["turnPort"] = offer.channel.turnPort;
    {
        std::ofstream out(path + ".new", std::ios::binary | std::ios::trunc);
        out << v.toStyledString();
    }
    std::rename((path + ".new").c_str(), path.c_str());
}

inline std::unique_ptr<IMP2PFTAskData> readOffer(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Json::Value v;
    if (!JsonText::Parse(text, v) || !v.isObject())
        return nullptr;
    auto offer = std::make_unique<IMP2PFTAskData>();
    offer->transId = offer->fileId = v["trans"].asString();
    offer->fileName = v["name"].asString();
    offer->size = v["size"].asInt64();
    offer->channel = {v["wan"].asString(),  v["wanPort"].asInt(), v["lan"].asString(),
                      v["lanPort"].asInt(), v["turn"].asString(), v["turnPort"].asInt()};
    return offer;
}

} // namespace peerprocess
