#pragma once

#include <string>

// The version check: the data format of the template 1000.db3 beside the
// program against the one of the user's own 1000.db3.
class CSCheck {
public:
    void SetFolderName(const std::string& folderName) { m_folderName = folderName; }

    // -1 when the file is missing, 0 when it cannot be read or holds no version.
    void GetLatestDataVer();
    void GetLocalDataVer();
    int LatestDataVer() const { return m_latestDataVer; }
    int LocalDataVer() const { return m_localDataVer; }

    // True when both files exist and the user's version is the older.
    bool BeNeedUpgrade();

private:
    int m_latestDataVer = 0;
    int m_localDataVer = 0;
    std::string m_folderName;
};
