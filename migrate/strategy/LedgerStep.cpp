/*
 * Makes migration steps resumable by tying each step's work to a row in the account's ledger,
 * which lives in the same database as the data. RunRecordedStep is the core: it reads the key,
 * opens one transaction, runs the work, sets the key to 1 and commits. Statement steps and
 * key-only steps are built on it, while a group only reads its key and leaves the setting to one
 * of its sub-steps. The ledger row must exist before a step runs, because a missing row reads as a
 * failure.
 */
#include "migrate/strategy/LedgerStep.h"

#include "migrate/sql/MigSchema.h"
#include "migrate/sql/MigSqlDB.h"
#include "migrate/sql/MigSqlException.h"
#include "migrate/strategy/MigOutput.h"
#include "migrate/strategy/MigProgress.h"
#include "migrate/strategy/MigrationInfo.h"

#include <atomic>

namespace {

std::atomic<LedgerFaultHook> g_faultHook{nullptr};

MigrationItem itemOf(const LedgerStep& step, int result)
{
    MigrationItem item;
    item.data_ver = step.dataVer;
    item.opr_table_name = step.key;
    item.result = result;
    return item;
}

} // namespace

void SetLedgerFaultHook(LedgerFaultHook hook)
{
    g_faultHook = hook;
}

void ReachLedgerFaultPoint(const char* key)
{
    // The hook is loaded once into a local, so a change from another thread cannot make it null
    // between the test and the call.
    if (const LedgerFaultHook hook = g_faultHook)
        hook(key);
}

LedgerKeyState ReadLedgerKey(const std::string& accountFolder, const LedgerStep& step)
{
    MigrationItem item = itemOf(step, 0);
    if (!GetMigrationItem(accountFolder, item)) {
        MigOutput::print(step.label, "GetMigrationItem faile!");
        return LedgerKeyState::Unreadable;
    }
    // Only 1 means done; any other stored value leaves the step open and its work runs again.
    if (item.result == 1) {
        MigOutput::print(step.label, "suc!");
        return LedgerKeyState::Done;
    }
    return LedgerKeyState::Open;
}

bool RunRecordedStep(const std::string& accountFolder, const LedgerStep& step, const LedgerWork& work)
{
    const LedgerKeyState state = ReadLedgerKey(accountFolder, step);
    // Done answers true and Unreadable answers false, both without touching the database.
    if (state != LedgerKeyState::Open)
        return state == LedgerKeyState::Done;
    // Labels carry trailing blanks for printing; the progress name drops them, so "RoomRename "
    // becomes "RoomRename".
    std::string name = step.label;
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    MigProgress::EnterStep(name);

    // Declared outside the try blocks because work, key and commit must share this one connection
    // and its transaction. The work must not begin or commit a transaction itself, or its changes
    // could stay without the key.
    MigSqlDB db;
    try {
        db.open(MigrationTable::ledgerPath(accountFolder).c_str());
        db.execDML("begin transaction");
        if (work && !work(db))
            return false; // the connection closes without a commit
    } catch (const MigSqlException& e) {
        MigOutput::printSqlError(step.label, e, accountFolder);
        return false;
    }
    ReachLedgerFaultPoint(step.key);
    try {
        // The update needs an existing row to change; ReadLedgerKey has already found one, since
        // it answers Open only then.
        MigrationTable::update(db, itemOf(step, 1));
    } catch (const MigSqlException&) {
        MigOutput::print(step.label, "UpdateMigration faile!");
        return false;
    }
    try {
        db.execDML("commit transaction");
        db.close();
    } catch (const MigSqlException& e) {
        MigOutput::printSqlError(step.label, e, accountFolder);
        return false;
    }
    MigOutput::print(step.label, "suc !");
    return true;
}

bool RunStatementStep(const std::string& accountFolder, const LedgerStep& step, const char* sql,
                      const char* errorLabel)
{
    return RunRecordedStep(accountFolder, step, [&](MigSqlDB& db) {
        // RunPhase catches the database error before RunRecordedStep can, which is how errorLabel
        // replaces the step's label. The false it returns then abandons the transaction.
        return RunPhase(accountFolder, errorLabel ? errorLabel : step.label, nullptr, nullptr,
                        [&] { db.execDML(sql); });
    });
}

bool EnsureLedgerTable(const std::string& accountFolder, const char* table, const char* createSql,
                       const char* errorLabel)
{
    try {
        MigSqlDB db;
        db.open(MigrationTable::ledgerPath(accountFolder).c_str());
        // The check makes a repeated call harmless; no ledger key records this creation.
        if (!MigSchema::hasTable(db, table))
            db.execQuery(createSql);
        db.close();
        return true;
    } catch (const MigSqlException& e) {
        MigOutput::printSqlError(errorLabel, e, accountFolder);
        return false;
    }
}

bool RunPhase(const std::string& accountFolder, const char* errorLabel, const char* stepLabel,
              const char* failure, const std::function<void()>& work)
{
    // Only MigSqlException turns into false; other exceptions pass through to the caller.
    // stepLabel may be null as long as failure is null too, since it is read only together with
    // failure.
    try {
        work();
        return true;
    } catch (const MigSqlException& e) {
        MigOutput::printSqlError(errorLabel, e, accountFolder);
        if (failure)
            MigOutput::print(stepLabel, failure);
        return false;
    }
}

bool RunDoneStep(const std::string& accountFolder, const LedgerStep& step)
{
    return RunRecordedStep(accountFolder, step, nullptr);
}

bool RunGroupStep(const std::string& accountFolder, const LedgerStep& step,
                  std::initializer_list<std::function<bool()>> subSteps)
{
    // On a rerun of an open group the sub-steps are called from the first again, so each must cope
    // with having been done already, as recorded steps do through their own keys.
    const LedgerKeyState state = ReadLedgerKey(accountFolder, step);
    if (state != LedgerKeyState::Open)
        return state == LedgerKeyState::Done;
    for (const auto& subStep : subSteps) {
        if (!subStep())
            return false;
    }
    return true;
}
