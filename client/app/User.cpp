/*
 * Holds the signed-in user's state and keeps the client library, the tray icon and the idle timer
 * in step with it. One global pointer leads to the current user. init loads the settings and
 * prepares emoticons, voice and quick replies; after that, both direct calls and queued client
 * events change the state. quit either marks the state, which shouldQuitOnClose then reports, or
 * closes the windows, ends the event loop and retires the object.
 */
#include "client/app/User.h"

#include "client/app/AppMainFrame.h"
#include "client/app/AvatarMgr.h"
#include "client/app/IdleSource.h"
#include "client/app/QtOrvanClient.h"
#include "client/app/TrayIcon.h"
#include "client/framework/CAmr.h"
#include "client/framework/ChatPhraseStore.h"
#include "client/framework/SignedInUid.h"
#include "client/framework/UserFolders.h"
#include "client/framework/VersionResource.h"
#include "common/util/FsOperations.h"
#include "core/client/UserMngr.h"
#include "core/db/AccountInfo.h"
#include "richcore/rich/RichCore.h"

#include <QApplication>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

User* g_user = nullptr;
// The idle state reported last; it outlives the users of one process.
bool g_wasIdle = false;

const int kIdleCheckMs = 800;

uint32_t currentUid()
{
    return g_user ? g_user->uid : 0;
}

QString withoutLineFeeds(QString text)
{
    return text.replace('\n', ' ');
}

// Writes the bytes to a new file at path unless something is there already;
// the file appears whole or not at all.
bool writeNewFile(const std::string& path, const QByteArray& bytes)
{
    // The process id keeps two running instances from writing into the same part file.
    const std::string part = path + ".part" + std::to_string(::getpid());
    const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    bool written = true;
    for (qint64 done = 0; written && done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        // A short write moves done forward and the loop goes on; 0 or an error ends it as failed.
        written = n > 0;
        done += n > 0 ? n : 0;
    }
    // close stands first in the condition so that the descriptor is released after a failed write
    // too; an error from close also counts as failure.
    written = ::close(fd) == 0 && written;
    // link fails when path exists, where rename would replace it, so a file that another process
    // placed meanwhile is kept. Removing the part name afterwards leaves the linked file intact.
    const bool placed = written && ::link(part.c_str(), path.c_str()) == 0;
    ::unlink(part.c_str());
    return placed;
}

// A copy of the resource at path, unless a file is there already.
void copyResourceOnce(const char* resource, const std::string& path)
{
    if (OHelper::fs::exists(path))
        return;
    QFile source(resource);
    if (source.open(QIODevice::ReadOnly))
        writeNewFile(path, source.readAll());
}

// The owner may write the file; nobody else may.
void makeOwnerWritable(const std::string& path)
{
    struct stat info;
    // Mode 0664 becomes 0644, and so does 0444; the mask 07777 drops the file-type bits.
    if (::stat(path.c_str(), &info) == 0)
        ::chmod(path.c_str(), ((info.st_mode | S_IWUSR) & ~(S_IWGRP | S_IWOTH)) & 07777);
}

void prepareEmoticons()
{
    const std::string common = commonDir().string();
    // qFatal ends the process, so no path below is built on an empty folder name.
    if (common.empty())
        qFatal("Common writable  directory is required!!!");
    const std::string emoPath = common + "/emo.dat";
    copyResourceOnce(":/Res/FaceMgr/face.xml", emoPath);
    RichCore::Init(productInternalName(), emoPath);
    RichCore::SetCachePath(sharedImageDir().string());
}

void prepareVoiceLibrary()
{
    createCAmr()->init();
    createCAmr()->setAudioFolder(audioDir().string().c_str());
}

void prepareQuickReplies()
{
    const std::string path = QtOrvanClient::instance()->GetUserPath() + "/reply.ini";
    // An existing reply.ini is kept, so changes to it last across logins.
    copyResourceOnce(":/misc/reply.ini", path);
    // Done for an existing file as well as a new copy, and before the store opens it.
    makeOwnerWritable(path);
    ChatPhraseStore::instance()->open(path.c_str());
}

} // namespace

User* User::instance(bool create)
{
    // With create false the result may be null, which callers have to test.
    if (!g_user && create)
        g_user = new User();
    return g_user;
}

User::User()
{
    // The reader is a plain function that goes through g_user, so it answers 0 once the user is
    // gone instead of reaching a deleted object.
    setSignedInUidReader(&currentUid);
    QtOrvanClient* client = QtOrvanClient::instance();
    // Queued, so the slots run from the event loop, even when the client emits during a call made
    // from this class. That call finishes first.
    connect(client, &QtOrvanClient::login, this, &User::slotEvent_login, Qt::QueuedConnection);
    connect(client, &QtOrvanClient::offline, this, &User::slotEvent_offline, Qt::QueuedConnection);
    connect(client, &QtOrvanClient::friendChanged, this, &User::slotEvent_friendChanged,
            Qt::QueuedConnection);
    connect(client, &QtOrvanClient::userNameChanged, this, &User::slotEvent_userNameChanged,
            Qt::QueuedConnection);
}

User::~User()
{
    m_idleTimer.stop();
    // After retire() a new user may already be in g_user when the old object is destroyed; the
    // test keeps that pointer.
    if (g_user == this)
        g_user = nullptr;
}

void User::init()
{
    QtOrvanClient* client = QtOrvanClient::instance();
    inited = true;
    loggedIn = true;
    uid = client->GetMyUserId();
    Orvan::UserInfo info;
    // When the lookup fails, name and signature keep what they had.
    if (client->UsrMngr()->GetUserInfo(uid, info, false)) {
        name = QString::fromStdString(info.name);
        signature = QString::fromStdString(info.signature);
    }
    // Loaded before trackMouseIdle, which reads the setting from it.
    config.load();
    prepareEmoticons();
    prepareVoiceLibrary();
    trackMouseIdle(true);
    prepareQuickReplies();
}

bool User::trackMouseIdle(bool on)
{
    if (!on) {
        m_idleTimer.stop();
        return true;
    }
    // False means that tracking was not started, because the setting is off or the user is already
    // marked away.
    if (!config.trackMouseIdle || state == Away)
        return false;
    if (m_idleTimer.isActive())
        return true;
    // The timer may be stopped and started many times; the unique connection keeps one time-out
    // from running the check twice.
    connect(&m_idleTimer, &QTimer::timeout, this, &User::checkIdleTimerInterval, Qt::UniqueConnection);
    m_idleTimer.start(kIdleCheckMs);
    return true;
}

void User::checkIdleTimerInterval()
{
    const int64_t idleMs = idleSource().idleMs();
    // The setting is in minutes: 5 gives a limit of 300000 ms, and exactly that much counts as
    // idle. The cast makes the product 64-bit.
    const bool idle = idleMs >= int64_t(config.mouseIdleTime) * 60000;
    // Only a change is passed on, so the server, tray and listeners hear once per switch and not
    // every 800 ms.
    if (idle == g_wasIdle)
        return;
    QtOrvanClient::instance()->UsrMngr()->ReportLeaveState(idle);
    g_wasIdle = idle;
    if (TrayIcon* tray = appTrayIcon())
        tray->setIdleIcon(idle);
    emit mouseIdleChanged(idle);
}

void User::switchAccount()
{
    QtOrvanClient* client = QtOrvanClient::instance();
    Orvan::AccountInfo account;
    client->GetAccountInfo(client->GetAccount(), account);
    // Only the lowest bit of the stored option is passed on: 3 gives 1, 2 gives 0.
    client->setLoginOption(account.option & 1);
    // shouldQuitOnClose reads this state, and quit turns it into exit code 1.
    state = SwitchingAccount;
    if (TrayIcon* tray = appTrayIcon())
        tray->setContextMenu(nullptr);
}

bool User::shouldQuitOnClose() const
{
    return state == Quitting || state == SwitchingAccount || config.quitAppWhenCloseMainpain;
}

void User::setSignature(const QString& text)
{
    signature = withoutLineFeeds(text);
}

void User::updateTrayIcon() const
{
    if (TrayIcon* tray = appTrayIcon())
        tray->updateStatusIcon();
}

void User::online()
{
    // The leave report is taken back while state still says Away; the next line overwrites it.
    if (state == Away)
        QtOrvanClient::instance()->UsrMngr()->ReportLeaveState(false);
    state = Online;
    // Logged out, this only asks for a login. The icon and the idle timer follow in
    // slotEvent_login when it succeeds.
    if (!loggedIn) {
        QtOrvanClient::instance()->UsrMngr()->LoginByPassword();
        return;
    }
    updateTrayIcon();
    // Needs the state set above, as trackMouseIdle refuses to start while it is Away.
    trackMouseIdle(true);
}

void User::away()
{
    // Set before the login request, so that slotEvent_login finds Away and sends the leave report
    // then.
    state = Away;
    if (!loggedIn) {
        QtOrvanClient::instance()->UsrMngr()->LoginByPassword();
        return;
    }
    QtOrvanClient::instance()->UsrMngr()->ReportLeaveState(true);
    updateTrayIcon();
}

void User::offline()
{
    state = Offline;
    if (!loggedIn)
        return;
    // Cleared here so that an offline event arriving after the logout returns early and
    // userOffline is not emitted a second time.
    loggedIn = false;
    if (AvatarMgr* avatars = AvatarMgr::instance(false))
        avatars->stopTimer();
    QtOrvanClient::instance()->UsrMngr()->Logout(true);
    updateTrayIcon();
    trackMouseIdle(false);
    emit userOffline();
}

void User::quit()
{
    quit(true);
}

void User::quit(bool immediate)
{
    QtOrvanClient::instance()->logout();
    // The client is logged out either way; here the windows, the event loop and this object are
    // left as they are.
    if (!immediate) {
        state = Quitting;
        return;
    }
    QApplication::closeAllWindows();
    // Exit code 1 marks a switch of account, 0 a plain end.
    QCoreApplication::exit(state == SwitchingAccount ? 1 : 0);
    retire();
}

// Gone for everybody at once; the object itself goes when control is back
// in the event loop, as it may be inside one of its own slots now.
void User::retire()
{
    m_idleTimer.stop();
    // The next account's phrases start from nothing, as the first ones did.
    ChatPhraseStore::instance()->close();
    disconnect(QtOrvanClient::instance(), nullptr, this, nullptr);
    // From here instance(true) makes a fresh user, although this object lives until its deferred
    // deletion.
    if (g_user == this)
        g_user = nullptr;
    deleteLater();
}

void User::slotEvent_login(int errCode)
{
    // A failed login leaves the flag, state and icon untouched.
    if (errCode != 0)
        return;
    loggedIn = true;
    if (state == Away)
        QtOrvanClient::instance()->UsrMngr()->ReportLeaveState(true);
    updateTrayIcon();
    trackMouseIdle(true);
}

void User::slotEvent_offline(Orvan::OFFLINE code)
{
    // The end of a reconnection comes when the user is offline already.
    if (code == Orvan::OFFLINE_PASSPORT_INVALID)
        offlineReason = 3;
    // Reason 3 is recorded above even for a user already offline; reasons 1 and 2 only while the
    // user still counts as logged in.
    if (!loggedIn)
        return;
    loggedIn = false;
    // Other codes leave offlineReason as it was.
    if (code == Orvan::OFFLINE_PASSWORD_CHANGED)
        offlineReason = 1;
    else if (code == Orvan::OFFLINE_CONNECT_CONFLICT)
        offlineReason = 2;
    updateTrayIcon();
    trackMouseIdle(false);
    emit userOffline();
}

void User::slotEvent_friendChanged(Orvan::DATA_CHANGE_TYPE type, Orvan::FriendInfo info, bool onlySignature)
{
    // Changes to friends' records arrive here too; only a change to the user's own record passes.
    if (type != Orvan::DATA_CHANGED || info.uid != uid)
        return;
    if (onlySignature)
        signature = withoutLineFeeds(QString::fromStdString(info.signature));
    else
        name = QString::fromStdString(info.name);
}

void User::slotEvent_userNameChanged(uint changedUid, std::string newName)
{
    // An empty name is ignored, so the known one stays.
    if (changedUid == uid && !newName.empty())
        name = QString::fromStdString(newName);
}
