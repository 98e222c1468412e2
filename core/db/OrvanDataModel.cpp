/*
 * Holds the state of one running account: the application's database, the account's own databases,
 * the login state, the signed-in session, the lock file and the paths built from the account's
 * name. Init opens the application's database first; then SetAccount opens the account's databases
 * at once, while SelectAccount only names the account and leaves them to OpenAccount. Paths grow
 * from the base folder through the data folder to the account's folder, and come back empty when a
 * folder they need is not available. The login state decides whether the lock file is held, and
 * CloseAccount undoes all of it except the application's database.
 */
#include "core/db/OrvanDataModel.h"

#include "common/util/CSMd5.h"
#include "common/util/FsOperations.h"
#include "common/util/OHelperFile.h"
#include "common/util/OHelperTime.h"
#include "core/base/JsonText.h"
#include "core/base/ModuleLog.h"
#include "core/im/IMJid.h"

#include <json/json.h>

namespace {

std::string joinPath(const std::string& folder, const std::string& name)
{
    OHelper::fs::path p(folder);
    p /= name;
    return p.string();
}

// An extension already in the name is replaced, not added to: "a.tmp" with ".png" gives "a.png",
// and "12" gives "12.png".
std::string withExtension(const std::string& folder, const std::string& name, const std::string& extension)
{
    OHelper::fs::path p(folder);
    p /= name;
    p.replace_extension(extension);
    return p.string();
}

} // namespace

// Only the address is kept, so the paths object must outlive the model.
OrvanDataModel::OrvanDataModel(const OSUserPathsApi& paths) : paths(&paths) {}

// The backup thread works on the databases, so it is stopped before they are closed.
OrvanDataModel::~OrvanDataModel()
{
    stopBackupThread();
    closeAccountDBs();
}

bool OrvanDataModel::Init(const std::string& dataFolderName)
{
    this->dataFolderName = dataFolderName;
    if (appDB.IsOpen())
        return false;
    const std::string path = GetAppDBPath();
    if (path.empty())
        return false;
    // Set before the open, so that the key file is known by the time the database is in use.
    appDB.SetKeyFile(joinPath(GetOrvanPath(), AppDB::kKeyFileName));
    return OpenAppDB(path);
}

bool OrvanDataModel::SetAccount(const std::string& account)
{
    if (IsAccountInUse())
        return false;
    this->account = account;
    // Must come before OpenAccountDBs: until it is set GetUserPath returns an empty string, and
    // with it every path of an account database.
    accountFolderAllowed.store(true);
    accountOpen.store(OpenAccountDBs());
    if (!accountOpen.load() || !appDB.IsOpen())
        return false;
    loadAccountOptions();
    return true;
}

// Names the account without touching its folder: with accountFolderAllowed off, GetUserPath and
// the paths built on it stay empty until OpenAccount. The stored password and option are loaded
// already, since they come from the application's database.
bool OrvanDataModel::SelectAccount(const std::string& account)
{
    if (IsAccountInUse())
        return false;
    {
        std::lock_guard<std::mutex> guard(openMutex);
        stopBackupThread();
        closeAccountDBs();
    }
    accountOpen.store(false);
    accountFolderAllowed.store(false);
    this->account = account;
    if (!IsPlainAccount(account) || !appDB.IsOpen())
        return false;
    loadAccountOptions();
    return true;
}

// A repeated call returns at once while the databases are open. A name that is not plain fails
// before any database is tried.
bool OrvanDataModel::OpenAccount()
{
    if (accountOpen.load())
        return true;
    accountFolderAllowed.store(true);
    accountOpen.store(IsPlainAccount(account) && OpenAccountDBs());
    return accountOpen.load();
}

void OrvanDataModel::loadAccountOptions()
{
    Orvan::AccountInfo info;
    if (appDB.GetAccountByMobile(account, info)) {
        password = info.password;
        loginOption = info.option;
    } else {
        // Without a stored row the fields are reset, or the password and option of the account
        // chosen before would stay in use.
        password.clear();
        loginOption = 0;
    }
}

// The session ends first, while the databases are still open. The name, password and login state
// are cleared last, after the lock file has been released.
void OrvanDataModel::CloseAccount()
{
    EndSession();
    {
        // The backup ends first: a copy under way holds the message store's
        // connection, whose close would then neither write its log back into
        // the file before the clean-close mark nor end before the folder may go.
        // Then under each database's lock, so that no running operation loses
        // the close.
        std::lock_guard<std::mutex> guard(openMutex);
        stopBackupThread();
        closeAccountDBs();
    }
    // A lock held for the closed account would keep it locked for nobody.
    {
        std::lock_guard<std::mutex> guard(lockFileMutex);
        lockFile.Unlock();
    }
    accountOpen.store(false);
    account.clear();
    password.clear();
    loginOption = 0;
    loginState.store(0);
    loginTime = 0;
}

void OrvanDataModel::ClearAccountPassword(const std::string& account)
{
    if (appDB.IsOpen())
        appDB.SetAccountPassword(account);
}

// The copy in memory always changes; the stored one only when bit 0 of the option is set. Options
// 1 and 3 have that bit, option 2 does not.
void OrvanDataModel::ReplacePassword(const std::string& newPassword)
{
    password = newPassword;
    if ((loginOption & 1) && appDB.IsOpen())
        appDB.ReplaceAccountPassword(account, newPassword);
}

// A live session of the same uid is kept and only the passport is renewed. Going from uid 7 to uid
// 9 ends the session of 7 and starts one for 9; uid 0 ends it and starts none.
void OrvanDataModel::SetCurrentUser(const CMSData::passport_t& passport)
{
    std::shared_ptr<AccountSession> previous;
    {
        std::lock_guard<std::mutex> lock(passportMutex);
        this->passport.uid = passport.uid;
        this->passport.token = passport.token;
        this->passport.expires = passport.expires;
        // A login again of the same user (a reconnection) goes on with its sign-in.
        if (!session || session->Ended() || session->Uid() != passport.uid) {
            // The move leaves session null, which is how it stays for uid 0.
            previous = std::move(session);
            if (passport.uid != 0)
                session = std::make_shared<AccountSession>(passport.uid);
        }
    }
    // Outside the lock: a result being written for it may ask for the passport.
    if (previous)
        previous->End();
    currentUid = passport.uid;
    // The message store tells own messages and own member rows by this address.
    msgDB.SetOwnJid(passport.uid != 0 ? UidToJid(passport.uid) : std::string());
}

// The caller gets a share of the session, so it stays valid even if SetCurrentUser replaces it
// meanwhile.
std::shared_ptr<AccountSession> OrvanDataModel::CurrentSession() const
{
    std::lock_guard<std::mutex> lock(passportMutex);
    return session;
}

// The ended session stays in place, and End runs without passportMutex held. The next
// SetCurrentUser sees that it has ended and starts a new one, even for the same uid.
void OrvanDataModel::EndSession()
{
    if (std::shared_ptr<AccountSession> ended = CurrentSession())
        ended->End();
}

// A copy taken under the lock, so the uid, token and expiry belong to the same login.
CMSData::passport_t OrvanDataModel::GetCurrentUser() const
{
    std::lock_guard<std::mutex> lock(passportMutex);
    return passport;
}

// The friend name wins and is read on every call. Only the fallback, the stored user name, is
// remembered, and it is reused while both the uid and the database's write mark are unchanged.
std::string OrvanDataModel::GetMyName()
{
    if (!userDB.IsOpen())
        return std::string();
    const uint32_t uid = GetCurrentUid();
    const std::string name = userDB.GetFriendName(uid);
    if (!name.empty())
        return name;
    // The mark is read first: a change after it only makes the next call read again.
    const std::pair<uint64_t, int64_t> mark = userDB.WriteMark();
    {
        const std::lock_guard<std::mutex> guard(myNameMutex);
        if (myStoredName.valid && myStoredName.uid == uid && myStoredName.mark == mark)
            return myStoredName.name;
    }
    // Read without myNameMutex, so two callers may both read the name. Each stores it with its own
    // mark, and an entry with an outdated mark only causes another read.
    std::string stored = userDB.GetUserName(uid);
    const std::lock_guard<std::mutex> guard(myNameMutex);
    myStoredName = StoredName{true, uid, mark, stored};
    return stored;
}

// The option takes effect in memory even when false is returned; false then means it was not
// stored.
bool OrvanDataModel::SetLoginOption(int option)
{
    loginOption = option;
    if (!IsLoggedIn() || !appDB.IsOpen())
        return false;
    return appDB.SetAccountOption(GetCurrentUid(), option);
}

// Accepts states 3 to 5 and moves them to 4. From 3 or 4 the account's row is saved; from 5 only
// the times and the state change, and the result is still true.
bool OrvanDataModel::SaveAccountLogin(int64_t time)
{
    const auto atImStage = [](int state) { return state >= 3 && state <= 5; };
    int from = loginState.load();
    if (!atImStage(from))
        return false;
    loginTime = time;
    OHelper::SetServerTime(time);
    // A failed exchange loads the current state into from, so the range is checked again on each
    // round. If another thread has meanwhile set the state to 1, say, the loop gives up instead of
    // overwriting it. Afterwards from holds the state that was replaced.
    while (!loginState.compare_exchange_weak(from, 4)) {
        if (!atImStage(from))
            return false;
    }
    if (from != 5 && appDB.IsOpen()) {
        Orvan::AccountInfo info;
        info.uid = GetCurrentUid();
        info.mobile = account;
        // Without bit 0 of the option an empty password is written to the row.
        info.password = (loginOption & 1) ? password : std::string();
        info.option = loginOption;
        info.last_time = time;
        appDB.SaveAccount(info);
    }
    return true;
}

// Builds the path through GetAccountFolder, so it works for accounts other than the current one.
// For uid 12 it ends in CustomHead/12.png; whether that file exists is not checked.
std::string OrvanDataModel::GetAccountPhoto(const std::string& account)
{
    Orvan::AccountInfo info;
    const std::string folder = GetAccountFolder(account);
    if (folder.empty() || !appDB.IsOpen() || !appDB.GetAccountByMobile(account, info))
        return std::string();
    return withExtension(joinPath(folder, "CustomHead"), std::to_string(info.uid), ".png");
}

// The lock file is held from state 2 upwards and released below it.
void OrvanDataModel::SetLoginState(int state)
{
    loginState.store(state);
    SetAccountLock(account, loginState.load() >= 2);
}

// Of several threads trying to leave the same state only one succeeds, and only that one adjusts
// the lock file. The others get false and change nothing.
bool OrvanDataModel::AdvanceLoginState(int from, int to)
{
    if (!loginState.compare_exchange_strong(from, to))
        return false;
    SetAccountLock(account, to >= 2);
    return true;
}

// Without a path the account counts as locked, and so does one whose lock this object holds.
// Otherwise the lock is tried: if it can be taken nobody else had it, and it is given back at
// once.
bool OrvanDataModel::IsAccountLocked(const std::string& account)
{
    const std::string path = GetLockFilePath(account);
    if (path.empty())
        return true;
    std::lock_guard<std::mutex> guard(lockFileMutex);
    if (lockFile.IsHeld(path))
        return true;
    if (lockFile.Lock(path)) {
        lockFile.Unlock();
        return false;
    }
    return true;
}

// Acts only when the wanted state differs from the present one, so repeated calls for the same
// state neither lock nor unlock twice.
void OrvanDataModel::SetAccountLock(const std::string& account, bool wanted)
{
    const std::string path = GetLockFilePath(account);
    if (path.empty())
        return;
    std::lock_guard<std::mutex> guard(lockFileMutex);
    const bool held = lockFile.IsHeld(path);
    if (wanted && !held)
        lockFile.Lock(path);
    else if (!wanted && held)
        lockFile.Unlock();
}

// The account goes into the name as a hash, so characters that cannot stand in a file name do no
// harm. The file lies in the data folder, beside the account folders, and can be locked before the
// account's folder exists.
std::string OrvanDataModel::GetLockFilePath(const std::string& account) const
{
    return dataFolderEntry("orvan-" + OHelper::Md5Lower(account) + ".lock");
}

// Only puts the path together, without make_subdir, so asking about an account does not create a
// folder for it.
std::string OrvanDataModel::dataFolderEntry(const std::string& name) const
{
    const std::string base = baseFolder();
    if (base.empty())
        return std::string();
    OHelper::fs::path p(base);
    p /= dataFolderName;
    p /= name;
    return p.string();
}

std::string OrvanDataModel::GetProgramDir()
{
    return ModuleDBCore::ProgramDir();
}

std::string OrvanDataModel::baseFolder() const
{
    return paths && paths->documents ? paths->documents() : std::string();
}

std::string OrvanDataModel::GetOrvanPath() const
{
    const std::string base = baseFolder();
    // Without a base folder nothing is made relative to the working folder.
    if (base.empty())
        return std::string();
    return OHelper::fs::make_subdir(OHelper::fs::path(base), dataFolderName);
}

// A file that exists is returned untouched; a missing one starts as a copy of the installed
// template. If old companions cannot be removed nothing is copied, since SQLite would apply them
// to the fresh file. The path is returned even when the copy failed, so a path alone does not
// prove that the file exists.
std::string OrvanDataModel::GetDBFilePath(const std::string& folder, const std::string& fileName) const
{
    if (folder.empty())
        return std::string();
    const std::string path = joinPath(folder, fileName);
    if (!OHelper::fs::exists_file(OHelper::fs::path(path))) {
        const std::string dir = TemplateDir();
        if (!dir.empty() && ModuleDBCore::RemoveCompanions(path) &&
            OHelper::fs::copy_file(OHelper::fs::path(joinPath(dir, fileName)), OHelper::fs::path(path),
                                   false))
            ModuleDBCore::RestrictToOwner(path);
    }
    return path;
}

std::string OrvanDataModel::GetAppDBPath() const
{
    return GetDBFilePath(GetOrvanPath(), kAppDBFile);
}

// The account becomes the name of a folder, so whatever could lead out of the data folder is
// refused: "..", "a/b" and "a\b" fail, while "a..b" passes.
bool OrvanDataModel::IsPlainAccount(const std::string& account)
{
    if (account.empty() || account == "." || account == "..")
        return false;
    for (const char c : account) {
        // The cast matters where char is signed: bytes of 0x80 and above, as in UTF-8 names, would
        // be negative there and be refused as control characters.
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20)
            return false;
    }
    return true;
}

std::string OrvanDataModel::GetAccountFolder(const std::string& account) const
{
    return IsPlainAccount(account) ? dataFolderEntry(account) : std::string();
}

// Unlike GetAccountFolder this serves the current account only, and goes through make_subdir. The
// flag keeps it empty between SelectAccount and OpenAccount.
std::string OrvanDataModel::GetUserPath() const
{
    if (!IsPlainAccount(account) || !accountFolderAllowed.load())
        return std::string();
    const std::string data = GetOrvanPath();
    return data.empty() ? std::string() : OHelper::fs::make_subdir(OHelper::fs::path(data), account);
}

std::string OrvanDataModel::accountSubDir(const std::string& sub) const
{
    const std::string user = GetUserPath();
    return user.empty() ? std::string() : OHelper::fs::make_subdir(OHelper::fs::path(user), sub);
}

std::string OrvanDataModel::GetUserDBPath() const
{
    return GetDBFilePath(GetUserPath(), kUserDBFile);
}

std::string OrvanDataModel::GetMsgDBPath() const
{
    return GetDBFilePath(GetUserPath(), kMsgDBFile);
}

std::string OrvanDataModel::GetLwSwapDBPath() const
{
    return GetDBFilePath(GetUserPath(), kLwSwapDBFile);
}

std::string OrvanDataModel::GetLwDBPath() const
{
    return GetDBFilePath(GetUserPath(), kLwDBFile);
}

std::string OrvanDataModel::GetCustomHeadDir() const
{
    return accountSubDir("CustomHead");
}

std::string OrvanDataModel::GetImagePath() const
{
    return accountSubDir("Image");
}

std::string OrvanDataModel::GetAudioPath() const
{
    return accountSubDir("Audio");
}

std::string OrvanDataModel::GetCacheDir() const
{
    return accountSubDir("cache");
}

std::string OrvanDataModel::GetUserPhotoPath(unsigned uid) const
{
    const std::string dir = GetCustomHeadDir();
    return dir.empty() ? std::string() : withExtension(dir, std::to_string(uid), ".png");
}

std::string OrvanDataModel::GetImageFilePath(const std::string& name, const std::string& extension) const
{
    const std::string dir = GetImagePath();
    return dir.empty() ? std::string() : withExtension(dir, name, extension);
}

std::string OrvanDataModel::GetCacheFilePath(const std::string& name) const
{
    const std::string dir = GetCacheDir();
    return dir.empty() ? std::string() : joinPath(dir, name);
}

std::string OrvanDataModel::GetAudioFilePath(const std::string& name) const
{
    const std::string dir = GetAudioPath();
    return dir.empty() ? std::string() : withExtension(dir, name, ".amr");
}

// Each field is taken only if it has the expected type, otherwise it keeps its default: {"type":
// 1, "port": "8080"} gives type 1 and port 0. A password that cannot be opened is logged, and the
// other fields are still returned.
Orvan::NetworkProxy OrvanDataModel::GetNetworkProxy()
{
    Orvan::NetworkProxy proxy;
    std::string text;
    Json::Value value;
    if (!appDB.IsOpen() || !appDB.GetVariable("proxy", text) || !JsonText::Parse(text, value) || !value.isObject())
        return proxy;
    if (value.isMember("type") && value["type"].isInt())
        proxy.type = value["type"].asInt();
    if (value.isMember("ip") && value["ip"].isString())
        proxy.ip = value["ip"].asString();
    if (value.isMember("port") && value["port"].isInt())
        proxy.port = value["port"].asInt();
    if (value.isMember("user") && value["user"].isString())
        proxy.user = value["user"].asString();
    if (value.isMember("password") && value["password"].isString() &&
        !appDB.Secrets().Open(value["password"].asString(), proxy.password))
        ModuleLogWarn(ModuleDBCore::kLogger, "the proxy password could not be read");
    return proxy;
}

// The password is stored sealed, never as plain text. If a password that is not empty cannot be
// sealed, nothing is written and the setting stored before remains.
bool OrvanDataModel::SetNetworkProxy(const Orvan::NetworkProxy& proxy)
{
    if (!appDB.IsOpen())
        return false;
    const std::string sealed = appDB.Secrets().Seal(proxy.password);
    if (sealed.empty() && !proxy.password.empty()) {
        ModuleLogError(ModuleDBCore::kLogger,
                       "the proxy password cannot be sealed; the setting is not stored");
        return false;
    }
    Json::Value value(Json::objectValue);
    value["type"] = proxy.type;
    value["ip"] = proxy.ip;
    value["port"] = proxy.port;
    value["user"] = proxy.user;
    value["password"] = sealed;
    return appDB.SetVariable("proxy", value.toStyledString());
}

// The model's own copy serves GetDBFilePath, which creates missing files; the databases use theirs
// for the template check. Set it before Init, which may already copy a template.
void OrvanDataModel::SetTemplateDir(const std::string& folder)
{
    templateDir = folder;
    appDB.SetTemplateDir(folder);
    userDB.SetTemplateDir(folder);
    msgDB.SetTemplateDir(folder);
    lwSwapDB.SetTemplateDir(folder);
    lwDB.SetTemplateDir(folder);
}

std::string OrvanDataModel::TemplateDir() const
{
    return templateDir.empty() ? GetProgramDir() : templateDir;
}

void OrvanDataModel::SetBackupSleeper(Sleeper sleeper)
{
    this->sleeper = std::move(sleeper);
}
