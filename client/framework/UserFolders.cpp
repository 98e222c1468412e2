/*
 * Builds the folder paths under the user's documents folder. The named helpers all end in
 * dataPath, which joins the product name, optionally the account, and a sub-folder. The account
 * comes from the client kept here, so setUserFolderClient has to run before per-account paths
 * carry an account.
 */
#include "client/framework/UserFolders.h"

#include "client/framework/StandardLocations.h"
#include "client/framework/VersionResource.h"
#include "common/util/FsOperations.h"
#include "core/client/OrvanClient.h"

#include <QString>

namespace {

// Borrowed: nothing here deletes it, so it must outlive its use or be reset to null.
const OrvanClient* g_client = nullptr;

} // namespace

void setUserFolderClient(const OrvanClient* client)
{
    g_client = client;
}

OHelper::fs::path dataPath(bool perAccount, const char* sub, bool create)
{
    OHelper::fs::path folder(documentsLocation());
    folder /= productInternalName();
    if (perAccount)
        folder /= g_client ? g_client->GetAccount() : std::string();
    if (sub)
        folder /= sub;
    // Creates every missing level at once, so "blob/Cut/Pict" needs no parent made beforehand.
    if (create && !OHelper::fs::exists(folder))
        OHelper::fs::create_directories(folder);
    return folder;
}

OHelper::fs::path productSubDir(const QString& sub, bool create)
{
    // The temporary byte array lives until dataPath returns, which keeps the char pointer valid
    // for the whole call.
    return dataPath(false, sub.toUtf8().constData(), create);
}

OHelper::fs::path accountDir(const char* sub, bool create)
{
    return dataPath(true, sub, create);
}

OHelper::fs::path accountSubDir(bool perAccount, const QString& sub, bool create)
{
    return dataPath(perAccount, sub.toUtf8().constData(), create);
}

OHelper::fs::path commonDir()
{
    return productSubDir("Common", true);
}

OHelper::fs::path sharedImageDir()
{
    return productSubDir("Image", true);
}

OHelper::fs::path fileDir()
{
    return accountSubDir(true, "File", true);
}

OHelper::fs::path imageDir()
{
    return accountSubDir(true, "Image", true);
}

OHelper::fs::path cutPictDir()
{
    return accountSubDir(true, "blob/Cut/Pict", true);
}

OHelper::fs::path liteworkFileCacheDir()
{
    return accountSubDir(true, "cache/liteworkfile", true);
}

OHelper::fs::path audioDir()
{
    return accountSubDir(true, "Audio", true);
}

bool pathExists(const QString& path)
{
    return OHelper::fs::exists(OHelper::fs::path(path.toStdString()));
}
