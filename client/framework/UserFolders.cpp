#include "client/framework/UserFolders.h"

#include "client/framework/StandardLocations.h"
#include "client/framework/VersionResource.h"
#include "common/util/FsOperations.h"

#include <QString>

OHelper::fs::path productSubDir(const QString& sub, bool create)
{
    OHelper::fs::path folder(documentsLocation().c_str());
    folder /= productInternalName();
    folder /= sub.toStdString();
    if (create && !OHelper::fs::exists(folder))
        OHelper::fs::create_directories(folder);
    return folder;
}
