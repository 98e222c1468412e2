#include "client/app/UserConfig.h"

#include "client/app/QtOrvanClient.h"
#include "client/framework/UserFolders.h"
#include "core/messaging/IMBusinessMngr.h"

#include <QSettings>

namespace {

QString g_configFilePath;

QString text(const OHelper::fs::path& path)
{
    return QString::fromStdString(path.string());
}

} // namespace

UserConfig::UserConfig()
{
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
    mouseIdleTime = file.value("common/mouseIdleTime", 5).toInt();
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

void UserConfig::write(const char* key, const QVariant& value)
{
    QSettings file(g_configFilePath, QSettings::IniFormat);
    file.setValue(key, value);
}

void UserConfig::setFileStorePath(const QString& path)
{
    write("common/fileStorePath", path);
    fileStorePath = path;
}

void UserConfig::setOffSdFileSize(int bytes)
{
    write("common/OffSdFileSize", bytes);
    offSdFileSize = bytes;
}

void UserConfig::setMouseIdleTime(int minutes)
{
    write("common/mouseIdleTime", minutes);
    mouseIdleTime = minutes;
}

void UserConfig::setMainWndRect(const QRect& rect)
{
    write("common/mainWndRect", rect);
    mainWndRect = rect;
}

void UserConfig::setQuitAppWhenCloseMainpain(bool quit)
{
    write("common/quitAppWhenCloseMainpain", quit);
    quitAppWhenCloseMainpain = quit;
}

void UserConfig::setHideMsgDetail(bool hide)
{
    write("common/hideMsgDetail", hide);
    hideMsgDetail = hide;
}

void UserConfig::setRemindMsg(bool remind)
{
    write("common/remindMsg", remind);
    remindMsg = remind;
}

void UserConfig::setWndTopMost(bool topMost)
{
    write("common/wndTopMost", topMost);
    wndTopMost = topMost;
}

void UserConfig::setTrackMouseIdle(bool track)
{
    write("common/trackMouseIdle", track);
    trackMouseIdle = track;
}

void UserConfig::setSendMsgOnCtrlKey(bool ctrl)
{
    write("common/sendMsgOnCtrlKey", ctrl);
    sendMsgOnCtrlKey = ctrl;
}

void UserConfig::setScrnShotShortCut(const QString& shortcut)
{
    write("common/scrnShotShortCut", shortcut);
    m_scrnShotShortCut = shortcut;
}

void UserConfig::setHideOnScrnShot(bool hide)
{
    write("common/hideOnScrnShot", hide);
    hideOnScrnShot = hide;
}

void UserConfig::slotMsgRemindAndDetail(std::string room_id, int alert, int hide_details)
{
    if (room_id != IMBusinessMngr::GetAllRoomJid())
        return;
    setRemindMsg(alert == 1);
    setHideMsgDetail(hide_details == 1);
}
