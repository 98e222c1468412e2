#pragma once

#include <string>

namespace kqwf {

// Splits a path text into drive, directory (with its trailing separator), name
// and extension (with its dot). Texts that do not fit a field are cut.
struct SplitPath {
    explicit SplitPath(const std::string& text);

    char drive[3] = {};
    char dir[1024] = {};
    char name[500] = {};
    char ext[50] = {};
    char name_ext[551] = {};
};

}  // namespace kqwf
