#pragma once

#include <string>

class QWidget;

// The data-format migration at start-up: OrvanMigrate, beside the program,
// brings the user's databases up to the format of the template 1000.db3 it
// ships with, before the core opens any of them.

// The version in the DataFormat table of a 1000.db3: -1 when the file is
// missing, 0 without the table or a row, or when it cannot be read.
int dataFormatVersion(const std::string& database);
// The template beside the program and the user's 1000.db3 in the data root
// both exist and their versions differ.
bool dataMigrationDue(const std::string& programFolder, const std::string& dataRoot);
// How a run of the migration program ended. Reported: with its own failure
// box shown (exit code -1); Failed: it did not start, was killed or ended
// otherwise.
enum class MigrationEnd { Done, Reported, Failed };
// Starts "<program folder>/OrvanMigrate -orvan" without a console and waits for
// it without a time limit; true only when it ended normally with exit code 0.
bool runDataMigration(MigrationEnd* end = nullptr);
// Runs the migration when it is due (the program folder's template against
// <documents>/Orvan/1000.db3); a failure the program did not show itself is
// shown once, in a box that does not hold up the start. The old data stays as
// it is either way.
void migrateDataAtStart(const std::string& documentsFolder);
// The box: what happened and what to do.
QWidget* showMigrationFailure();
