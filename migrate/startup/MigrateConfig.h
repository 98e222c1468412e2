#pragma once

#include <string>

// The program's configuration, config/appcfg.json beside the executable. Only
// its loading matters: nothing depends on the environment number.
class MigrateConfig {
public:
    // False when the file is missing, is no JSON object or holds no integer "app_env".
    bool LoadConfig();
    int AppEnv() const { return m_appEnv; }

    // The folder of the user's data below the documents folder, as the client
    // reads it from config/app.cfg beside the program: "data_folder_name",
    // "Orvan" when the file, the member or its text is missing.
    static std::string DataFolderName();

private:
    int m_appEnv = 0;
};
