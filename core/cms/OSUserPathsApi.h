#pragma once

#include <string>

// Folders of the current user, one function each, every one returning UTF-8
// text. The core reads only the documents folder (the base of its data folder).
struct OSUserPathsApi {
    using PathFn = std::string (*)();

    PathFn desktop = nullptr;
    PathFn documents = nullptr;
    PathFn fonts = nullptr;
    PathFn applications = nullptr;
    PathFn music = nullptr;
    PathFn movies = nullptr;
    PathFn pictures = nullptr;
    PathFn temp = nullptr;
    PathFn home = nullptr;
    PathFn appLocalData = nullptr;
    PathFn cache = nullptr;
    PathFn genericCache = nullptr;
    PathFn genericData = nullptr;
    PathFn runtime = nullptr;
    PathFn config = nullptr;
    PathFn download = nullptr;
    PathFn genericConfig = nullptr;
    PathFn appData = nullptr;
    PathFn appLocalDataAgain = nullptr;
    PathFn desktopAgain = nullptr;
};
