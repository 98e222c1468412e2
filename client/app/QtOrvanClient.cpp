/*
 * Adapts the core client to Qt for the login windows: each call converts its texts and passes on
 * to the inherited client or to its user manager, adding no checks of its own. Calls with an int
 * result hand back the core's value unchanged, while signup and loginByPassword return nothing and
 * are answered by signals. The single instance registers the core's types and itself as the source
 * of folder names while it is built. Error codes become translated text through a table indexed by
 * the code.
 */
#include "client/app/QtOrvanClient.h"

#include "client/app/OSUserPaths.h"
#include "client/framework/UserFolders.h"
#include "core/client/UserMngr.h"
#include "core/db/DirectoryRecords.h"

namespace {

// Names of the error codes 0 to 30 (in the translation catalogue's context
// "QtOrvanClient"); null for codes without a description.
const char* const kErrorNames[] = {
    QT_TRANSLATE_NOOP("QtOrvanClient", "OK"),
    QT_TRANSLATE_NOOP("QtOrvanClient", "NET_INIT_ERR"),
    QT_TRANSLATE_NOOP("QtOrvanClient", "PROXY_ERR"),
    QT_TRANSLATE_NOOP("QtOrvanClient", "REQUEST_ERR"),
    QT_TRANSLATE_NOOP("QtOrvanClient", "CONNECT_TIMEOUT"),
    QT_TRANSLATE_NOOP("QtOrvanClient", "RECV_TIMEOUT"),
    QT_TRANSLATE_NOOP("QtOrvanClient", "SERVER_ERROR"),
    QT_TRANSLATE_NOOP("QtOrvanClient", "CMS_PARAMETER_ERR"),
    QT_TRANSLATE_NOOP("QtOrvanClient", "CMS_PASSPORT_INVALID"),
    QT_TRANSLATE_NOOP("QtOrvanClient", "CMS_MOBILE_NOT_USER"),
    QT_TRANSLATE_NOOP("QtOrvanClient", "CMS_VALIDCODE_WRONG"),
    QT_TRANSLATE_NOOP("QtOrvanClient", "CMS_PASSWORD_WRONG"),
    QT_TRANSLATE_NOOP("QtOrvanClient", "CMS_GROUP_NOTEXIST"),
    QT_TRANSLATE_NOOP("QtOrvanClient", "CMS_ORGINVITE_INVALID"),
    QT_TRANSLATE_NOOP("QtOrvanClient", "CMS_VALIDCODE_EXPIRES"),
    QT_TRANSLATE_NOOP("QtOrvanClient", "CMS_VALIDCODE_TOOQUICK"),
    QT_TRANSLATE_NOOP("QtOrvanClient", "CMS_VALIDCODE_TOOMANYTRIES"),
    QT_TRANSLATE_NOOP("QtOrvanClient", "JSON_PARSE_ERR"),
    nullptr,
    QT_TRANSLATE_NOOP("QtOrvanClient", "IM_AUTH_FAILED"),
    nullptr,
    nullptr,
    nullptr,
    QT_TRANSLATE_NOOP("QtOrvanClient", "IM_SERVER_ERROR"),
    QT_TRANSLATE_NOOP("QtOrvanClient", "IM_SERVER_TIMEOUT"),
    QT_TRANSLATE_NOOP("QtOrvanClient", "PARAMETER_ERR"),
    QT_TRANSLATE_NOOP("QtOrvanClient", "WRITE_DB_FAILED"),
    QT_TRANSLATE_NOOP("QtOrvanClient", "ANOTHER_LOGINED"),
    QT_TRANSLATE_NOOP("QtOrvanClient", "P2P_PEERSTATE_ERR"),
    QT_TRANSLATE_NOOP("QtOrvanClient", "P2P_REFUSE"),
    QT_TRANSLATE_NOOP("QtOrvanClient", "FILE_TRANSFER_ERR"),
};
// Taken from the table, so the range check in errorText follows when names are appended. A name's
// position is its code: one without a description needs a nullptr to keep later names in place.
const int kErrorNameCount = sizeof kErrorNames / sizeof kErrorNames[0];

} // namespace

QtOrvanClient* QtOrvanClient::instance()
{
    // The constructor runs inside this initialisation, so nothing it calls may come back to
    // instance().
    static QtOrvanClient* const client = new QtOrvanClient(fillOSUserPathsApi());
    return client;
}

QtOrvanClient::QtOrvanClient(const OSUserPathsApi& paths) : QObject(nullptr), OrvanClient(paths)
{
    // Queued connections can carry only registered argument types. Registering here comes before
    // any receiver can connect, since connecting needs the finished object.
    registerCoreMetaTypes();
    // The signed-in account names the per-account folders.
    setUserFolderClient(this);
}

QtOrvanClient::~QtOrvanClient() = default;

QString QtOrvanClient::errorText(int code)
{
    // The range is tested before the table is read. Code 4 gives the translation of
    // CONNECT_TIMEOUT; 18 has a null entry and 31 lies past the end, so they give the NO_DESC text
    // followed by the number.
    if (code >= 0 && code < kErrorNameCount && kErrorNames[code])
        return tr(kErrorNames[code]);
    return tr("NO_DESC: ") + QString::number(code);
}

void QtOrvanClient::setAccount(const QString& account)
{
    SetAccount(account.toStdString());
}

void QtOrvanClient::selectAccount(const QString& account)
{
    SelectAccount(account.toStdString());
}

QString QtOrvanClient::account() const
{
    return QString::fromStdString(GetAccount());
}

QStringList QtOrvanClient::accounts() const
{
    QStringList list;
    for (const std::string& account : GetAccounts())
        list << QString::fromStdString(account);
    return list;
}

QString QtOrvanClient::accountPhoto(const QString& account) const
{
    return QString::fromStdString(GetAccountPhoto(account.toStdString()));
}

void QtOrvanClient::setLoginOption(int options)
{
    SetLoginOption(options);
}

// Passes no number, unlike checkMobile, so which number is checked is left to the core. The answer
// comes back in exists, apart from the returned code.
int QtOrvanClient::checkAccountMobile(int& exists)
{
    return UsrMngr()->CheckMobile(exists);
}

int QtOrvanClient::checkMobile(const QString& mobile, int& exists)
{
    return UsrMngr()->CheckMobile(mobile.toStdString(), exists);
}

int QtOrvanClient::applyDynamicAccess()
{
    return UsrMngr()->ApplyDynamicAccess();
}

int QtOrvanClient::applyDynamicAccessFor(const QString& mobile)
{
    return UsrMngr()->ApplyDynamicAccess(mobile.toStdString());
}

void QtOrvanClient::signup(const QString& validCode)
{
    UsrMngr()->Signup(validCode.toStdString());
}

int QtOrvanClient::resetPassword(const QString& password)
{
    return UsrMngr()->ResetPassword(password.toStdString());
}

int QtOrvanClient::updateMyUserInfo(const QString& name)
{
    // Only the name is filled in; the other fields go to the core as UserInfo's constructor leaves
    // them.
    Orvan::UserInfo info;
    info.name = name.toStdString();
    return UsrMngr()->UpdateMyUserInfo(info);
}

int QtOrvanClient::changeMobile(const QString& mobile, const QString& validCode)
{
    return UsrMngr()->ChangeMobile(mobile.toStdString(), validCode.toStdString());
}

void QtOrvanClient::loginByPassword(const QString& password)
{
    // LoginByPassword takes no argument, so the password must be stored in the client first.
    SetPassword(password.toStdString());
    UsrMngr()->LoginByPassword();
}

int QtOrvanClient::loginByValidCode(const QString& validCode)
{
    return UsrMngr()->LoginByValidCode(validCode.toStdString());
}

void QtOrvanClient::logout()
{
    UsrMngr()->Logout(false);
}
