/*
 * Keeps the preferences of one login in step between memory and an ini file. load() works out the
 * path of the account's file and fills the fields from it; after that every setter goes through
 * store(), which writes one key and then the field. The path is a single variable shared by all
 * instances, so load() has to run before a setter has a file to write to. The static readers reach
 * the fields through the current User and fall back to fixed answers when there is none.
 */
#include "client/app/UserConfig.h"

#include "client/app/QtOrvanClient.h"
#include "client/app/User.h"
#include "client/framework/UserFolders.h"
#include "core/messaging/IMBusinessMngr.h"

#include <QSettings>

namespace {

// Empty until load() sets it; a later login's load() redirects all further writes to that
// account's file.
QString g_configFilePath;

QString text(const OHelper::fs::path& path)
{
    return QString::fromStdString(path.string());
}

// Writes the key into the current account's file, then sets the field; a
// file that cannot be written still changes the field.
template <typename T> void store(const char* key, T& field, const T& value)
{
    // The temporary QSettings is destroyed at the end of this statement, and its destructor writes
    // the pending change out, so the file is dealt with before the field changes.
    QSettings(g_configFilePath, QSettings::IniFormat).setValue(key, value);
    field = value;
}

} // namespace

UserConfig::UserConfig()
{
    // Qt drops this connection when either object is destroyed, so the destructor has nothing to
    // undo.
    connect(QtOrvanClient::instance(), &QtOrvanClient::roomAlert, this, &UserConfig::slotMsgRemindAndDetail);
}

UserConfig::~UserConfig() = default;

QString UserConfig::filePath()
{
    return g_configFilePath;
}

void UserConfig::load()
{
    g_configFilePath = text(accountDir(nullptr, true)) + "/config2.ini";
    const QSettings file(g_configFilePath, QSettings::IniFormat);
    // For the keys read here these defaults win over the initialisers in the class: with the key
    // missing, hideMsgDetail goes from false to true. An entry that is present but not a number
    // gives 0, not the default.
    mouseIdleTime = file.value("common/mouseIdleTime", 5).toInt();
    // 50 MiB: 50 * 1024 * 1024 = 52428800 bytes.
    offSdFileSize = file.value("common/OffSdFileSize", 52428800).toInt();
    fileStorePath = file.value("common/fileStorePath", QString()).toString();
    mainWndRect = file.value("common/mainWndRect", QRect()).toRect();
    chatWndSize = file.value("common/chatWndSize", QSize(626, 546)).toSize();
    remindMsg = file.value("common/remindMsg", true).toBool();
    hideMsgDetail = file.value("common/hideMsgDetail", true).toBool();
    wndTopMost = file.value("common/wndTopMost", true).toBool();
    trackMouseIdle = file.value("common/trackMouseIdle", true).toBool();
    sendMsgOnCtrlKey = file.value("common/sendMsgOnCtrlKey", true).toBool();
    quitAppWhenCloseMainpain = file.value("common/quitAppWhenCloseMainpain", false).toBool();
    hideOnScrnShot = file.value("common/hideOnScrnShot", false).toBool();
    m_scrnShotShortCut = file.value("common/scrnShotShortCut", QString()).toString();
    if (fileStorePath.isEmpty())
        fileStorePath = text(fileDir());
}

void UserConfig::setFileStorePath(const QString& path)
{
    store("common/fileStorePath", fileStorePath, path);
}

void UserConfig::setOffSdFileSize(int bytes)
{
    store("common/OffSdFileSize", offSdFileSize, bytes);
}

void UserConfig::setMouseIdleTime(int minutes)
{
    store("common/mouseIdleTime", mouseIdleTime, minutes);
}

void UserConfig::setMainWndRect(const QRect& rect)
{
    store("common/mainWndRect", mainWndRect, rect);
}

void UserConfig::setQuitAppWhenCloseMainpain(bool quit)
{
    store("common/quitAppWhenCloseMainpain", quitAppWhenCloseMainpain, quit);
}

void UserConfig::setHideMsgDetail(bool hide)
{
    store("common/hideMsgDetail", hideMsgDetail, hide);
}

void UserConfig::setRemindMsg(bool remind)
{
    store("common/remindMsg", remindMsg, remind);
}

void UserConfig::setWndTopMost(bool topMost)
{
    store("common/wndTopMost", wndTopMost, topMost);
}

void UserConfig::setTrackMouseIdle(bool track)
{
    store("common/trackMouseIdle", trackMouseIdle, track);
}

void UserConfig::setSendMsgOnCtrlKey(bool ctrl)
{
    store("common/sendMsgOnCtrlKey", sendMsgOnCtrlKey, ctrl);
}

void UserConfig::setScrnShotShortCut(const QString& shortcut)
{
    store("common/scrnShotShortCut", m_scrnShotShortCut, shortcut);
}

void UserConfig::setHideOnScrnShot(bool hide)
{
    store("common/hideOnScrnShot", hideOnScrnShot, hide);
}

void UserConfig::slotMsgRemindAndDetail(std::string room_id, int alert, int hide_details)
{
    if (room_id != IMBusinessMngr::GetAllRoomJid())
        return;
    // Only 1 switches a setting on; any other value switches it off. Both results are also written
    // to the file.
    setRemindMsg(alert == 1);
    setHideMsgDetail(hide_details == 1);
}

UserConfig* UserConfig::current()
{
    // With false, asking for the preferences never creates a User. The pointer leads into the User
    // object, so it must not be kept beyond the end of the login.
    User* user = User::instance(false);
    return user ? &user->config : nullptr;
}

QString UserConfig::currentScreenShotShortcut()
{
    const UserConfig* config = current();
    const QString text = config ? config->scrnShotShortCut() : QString();
    // Empty covers three cases alike: no user, no stored shortcut, and a shortcut cleared through
    // the setter.
    return text.isEmpty() ? QStringLiteral("Ctrl+Alt+A") : text;
}

bool UserConfig::currentHidesOnScreenShot()
{
    const UserConfig* config = current();
    return config && config->hideOnScrnShot;
}
