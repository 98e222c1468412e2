#pragma once

#include <string>

class QWidget;

// The data-format migration at start-up: OrvanMigrate, beside the program,
// brings the user's databases up to the format of the template 1000.db3 it
// ships with, before the core opens any of them.

// The version in the DataFormat table of a 1000.db3: -1 when the file is
// missing, 0 without the table or a row, or when it cannot be read.
int dataFormatVersion(const std::string& database);
// The user's data format (of dataRoot's 1000.db3) against the template's
// beside the program: Older when a migration is due, Newer when a newer
// version wrote it, Same when they are equal or either is unknown.
enum class DataFormatAge { Same, Older, Newer };
DataFormatAge compareDataFormat(const std::string& programFolder, const std::string& dataRoot,
                                int* local = nullptr, int* latest = nullptr);
// The template beside the program and the user's 1000.db3 in the data root
// both exist and the user's version is the older.
bool dataMigrationDue(const std::string& programFolder, const std::string& dataRoot);
// How a run of the migration program ended. Reported: with its own failure
// box shown (exit code -1); Failed: it did not start, was killed or ended
// otherwise.
enum class MigrationEnd { Done, Reported, Failed };
// Starts "<program folder>/OrvanMigrate -orvan" without a console and waits for
// it without a time limit; true only when it ended normally with exit code 0.
bool runDataMigration(MigrationEnd* end = nullptr);
// In the data root the core uses (<documents>/<app.cfg's data_folder_name>):
// runs the migration when it is due, a failure the program did not show
// itself shown in a box the start waits for; data of a newer format is told
// once (for that pair of versions) in such a box too. Shown before the login
// window, neither lies behind it. The old data stays as it is either way.
void migrateDataAtStart(const std::string& documentsFolder);
// The boxes: what happened and what to do.
void showMigrationFailure();
void showNewerDataFormat(int local, int latest);
