#pragma once

#include <functional>
#include <string>

class MigSqlDB;

// A step of a strategy that owns a key in the account's migration_info.
struct LedgerStep {
    int dataVer;
    const char* key;
    const char* label; // "RoomRename "
};

// The state of a step's key, as its step reads it.
enum class LedgerKeyState { Unreadable, Done, Open };

// Reads the key; prints "<label>GetMigrationItem faile!" when its row is
// missing or unreadable and "<label>suc!" when it is done.
LedgerKeyState ReadLedgerKey(const std::string& accountFolder, const LedgerStep& step);

// The work of a step, on the account's 1002.db3 inside the step's transaction.
// It may throw MigSqlException (printed under the step's label) or print its
// own error and answer false; either way nothing of it stays.
using LedgerWork = std::function<bool(MigSqlDB& db)>;

// A recorded step: skipped when its key is done; otherwise its work and the
// setting of its key commit together, so a stop between them repeats nothing.
// Prints "<label>suc !" when done now.
bool RunRecordedStep(const std::string& accountFolder, const LedgerStep& step, const LedgerWork& work);
// The last step of a group: its key alone.
bool RunDoneStep(const std::string& accountFolder, const LedgerStep& step);
// A group: skipped when its key is done; otherwise its sub-steps in order up
// to the first that fails.
bool RunGroupStep(const std::string& accountFolder, const LedgerStep& step,
                  std::initializer_list<std::function<bool()>> subSteps);

// A recorded step whose work is one statement; a database error is printed
// under errorLabel (the step's label when null).
bool RunStatementStep(const std::string& accountFolder, const LedgerStep& step, const char* sql,
                      const char* errorLabel = nullptr);
// Creates the table in the account's 1002.db3 when it is missing; a database
// error is printed under errorLabel.
bool EnsureLedgerTable(const std::string& accountFolder, const char* table, const char* createSql,
                       const char* errorLabel);
// Part of a step's work: a database error is printed under errorLabel, then
// "<stepLabel><failure>" when failure is given; false then.
bool RunPhase(const std::string& accountFolder, const char* errorLabel, const char* stepLabel,
              const char* failure, const std::function<void()>& work);

// Called between a step's work and the setting of its key, and between a
// strategy's work on a database and its version stamp (with the database's
// file name); tests stop the process there. Null by default.
using LedgerFaultHook = void (*)(const char* key);
void SetLedgerFaultHook(LedgerFaultHook hook);
void ReachLedgerFaultPoint(const char* key);
