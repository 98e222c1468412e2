#pragma once

#include <functional>
#include <string>
#include <vector>

// The base of the upgrade strategies: the account folders, the data-format
// versions and their stamps in the databases, and the account pass.
class MigSqlDB;

class CStrategyBase {
public:
    CStrategyBase();
    virtual ~CStrategyBase();

    // The strategy's passes over every account, in their order.
    virtual bool update() = 0;
    // The strategy's work on one account, as its passes do it; false when the
    // account was left behind.
    virtual bool UpdateAccount(const std::string& accountFolder) = 0;
    // Whether a pass left an account behind (its databases keep their older
    // version and the root's 1000.db3 is not marked; the next run resumes it).
    bool AccountLeftBehind() const { return m_accountLeftBehind; }

    void SetFolderName(const std::string& folderName);
    void SetDataVer(int latestVersion, int localVersion);
    int LatestDataVer() const { return m_latestDataVer; }
    int LocalDataVer() const { return m_localDataVer; }

    // <documents>/<product folder name>
    std::string DataRoot() const;
    // Fills the account folders: the root's visible sub-folders (real
    // directories, never links) whose names have 11 characters, the first of
    // them "1".
    void GetDirs();
    const std::vector<std::string>& AccountFolders() const { return m_accountFolders; }

    // Stamp the version into the DataFormat table of the root's 1000.db3, or of
    // the account's 1001.db3 / 1002.db3 (only when that file exists). False,
    // with the error printed, when the database refused.
    bool Set1000(int version);
    bool Set1001(const std::string& accountFolder, int version);
    bool Set1002(const std::string& accountFolder, int version);

    // Whether the database already carries the latest version; an empty
    // DataFormat table counts as version 0, a missing one too.
    bool DataFormatOk(const std::string& databasePath, int& version);

    // The version of the database's DataFormat table: 0 without the table,
    // INT_MAX (current) with the table but no row. False, printed, when the
    // database cannot be read.
    static bool ReadDataFormat(const std::string& databasePath, int& version);

protected:
    // Strategy version's pass: for every account whose testedFile (a regular
    // file, never a link) is at version - 1, work(account folder) while the
    // account's lock file is held, so no client opens it meanwhile. One at
    // version or above is done; one below version - 1 (an earlier strategy
    // left it), one whose file cannot be read, one that a running client holds
    // and one whose work failed are left for the next run. True when none was.
    bool AccountPass(const char* testedFile, int version,
                     const std::function<bool(const std::string&)>& work);
    // Copies the account's file into its backup folder (made when missing)
    // under backupName, unless a complete copy of that name is there; false,
    // printed, when no complete copy could be made.
    static bool BackUpOnce(const std::string& accountFolder, const std::string& file,
                           const std::string& backupName);
    // Opens the account's database file on a connection of its own and runs
    // work; a database error ends it, printed as "<label><error> <account>".
    static bool WorkOnDb(const std::string& accountFolder, const char* file, const char* label,
                         const std::function<void(MigSqlDB&)>& work);

private:
    bool SetVersion(const char* label, const std::string& databasePath, int version);

    int m_latestDataVer = 0;
    int m_localDataVer = 0;
    std::string m_folderName;
    std::vector<std::string> m_accountFolders;
    bool m_accountLeftBehind = false;
};
