/*
 * Builds one constant table of folder getters and gives every caller the same reference. The table
 * holds function addresses, not paths, so a folder is looked up when an entry is called, not when
 * the table is filled.
 */
#include "client/app/OSUserPaths.h"

#include "client/framework/StandardLocations.h"

const OSUserPathsApi& fillOSUserPathsApi()
{
    // The local static runs the lambda on the first call only, even when several threads arrive
    // together.
    static const OSUserPathsApi paths = [] {
        OSUserPathsApi table;
        table.desktop = &desktopLocation;
        table.documents = &documentsLocation;
        table.fonts = &fontsLocation;
        table.applications = &applicationsLocation;
        table.music = &musicLocation;
        table.movies = &moviesLocation;
        table.pictures = &picturesLocation;
        table.temp = &tempLocation;
        table.home = &homeLocation;
        table.appLocalData = &dataLocation;
        table.cache = &cacheLocation;
        table.genericCache = &genericCacheLocation;
        table.genericData = &genericDataLocation;
        table.runtime = &runtimeLocation;
        table.config = &configLocation;
        table.download = &downloadLocation;
        table.genericConfig = &genericConfigLocation;
        table.appData = &appDataLocation;
        table.appLocalDataAgain = &dataLocation;
        table.desktopAgain = &desktopLocation;
        return table;
    }();
    return paths;
}
