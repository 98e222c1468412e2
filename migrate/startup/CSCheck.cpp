/*
 * Compares the data format number of two 1000.db3 files, the program's and the user's, to decide
 * whether an upgrade is due. Both getters go through readVersion and keep the result in a member,
 * which BeNeedUpgrade refreshes before it compares. The folder name must be set first, because the
 * path of the user's file is built from it.
 */
#include "migrate/startup/CSCheck.h"

#include "common/util/FsOperations.h"
#include "migrate/sql/MigSchema.h"
#include "migrate/sql/MigSqlDB.h"
#include "migrate/sql/MigSqlException.h"
#include "migrate/strategy/MigFiles.h"

#include <cstdio>

namespace {

const char* const kDatabase = "1000.db3";

// The texts of one side of the check.
struct Side {
    const char* function;
    const char* missing;
    const char* error;
};

const Side kLatest = {"CSCheck::GetLatestDataVer", " latest db 1000.db3 not exist ", "GetLatestDataVer "};
const Side kLocal = {"CSCheck::GetLocalDataVer", " local db 1000.db3 not exist ", "GetLocalDataVer "};

int readVersion(const std::string& path, const Side& side)
{
    // The -1 stays apart from 0: BeNeedUpgrade refuses to upgrade on -1, while 0 counts as the
    // oldest format.
    if (!OHelper::fs::exists_file(path)) {
        std::printf("%s%s%s", side.function, side.missing, path.c_str());
        return -1;
    }
    int version = 0;
    try {
        MigSqlDB db;
        db.open(path.c_str());
        MigSchema::readDataFormat(db, version);
        db.close();
    } catch (const MigSqlException& e) {
        std::printf("%s%s", side.error, e.errorMessage());
        // The version may already be filled when close() throws, so it is put back to 0.
        version = 0;
    }
    return version;
}

} // namespace

void CSCheck::GetLatestDataVer()
{
    const std::string programFolder = OHelper::fs::module_dir().parent_path().string();
    m_latestDataVer = readVersion(MigFiles::join(programFolder, kDatabase), kLatest);
}

void CSCheck::GetLocalDataVer()
{
    const std::string root = MigFiles::join(MigFiles::documentsFolder(), m_folderName);
    m_localDataVer = readVersion(MigFiles::join(root, kDatabase), kLocal);
}

// Local 1 against latest 2 gives true, 2 against 2 false. A local file that cannot be read counts
// as 0 and so gives true against 2.
bool CSCheck::BeNeedUpgrade()
{
    GetLatestDataVer();
    GetLocalDataVer();
    std::printf("%s%s%s%d%s%d", "CSCheck::BeNeedUpgrade", " ", "local db ver = ", m_localDataVer,
                ";latest db ver = ", m_latestDataVer);
    // Data a newer version wrote is not this version's to change.
    return m_latestDataVer != -1 && m_localDataVer != -1 && m_localDataVer < m_latestDataVer;
}
