#pragma once

// The program's configuration, config/appcfg.json beside the executable. Only
// its loading matters: nothing depends on the environment number.
class MigrateConfig {
public:
    // False when the file is missing, is no JSON object or holds no integer "app_env".
    bool LoadConfig();
    int AppEnv() const { return m_appEnv; }

private:
    int m_appEnv = 0;
};
