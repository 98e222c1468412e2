#pragma once

#include "testing/TempDir.h"

#include <string>
#include <vector>

namespace migtest {

// A program folder of its own: a copy of the built OrvanMigrate with the
// shipped template 1000.db3 and config/appcfg.json beside it.
class MigProgram {
public:
    MigProgram();

    std::string path() const { return m_folder.file("OrvanMigrate"); }
    std::string templatePath() const { return m_folder.file("1000.db3"); }
    // Replaces config/appcfg.json; removeConfig() leaves none.
    void writeConfig(const std::string& text);
    void removeConfig();
    // Writes the client's config/app.cfg beside it.
    void writeAppCfg(const std::string& text);

    struct Outcome {
        std::string output;
        int exitCode = -1000;
    };
    // Runs it to its end on the offscreen platform, standard output captured.
    Outcome run(const std::vector<std::string>& arguments = {"-orvan"}) const;

private:
    ovtest::TempDir m_folder;
};

} // namespace migtest
