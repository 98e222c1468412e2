/*
 * Wraps Qt's lookup of the user's folders so that callers need neither Qt headers nor QString. The
 * named functions each pass one QStandardPaths constant to writableLocation, which does the lookup
 * and the conversion to std::string. Nothing is cached, so each call asks Qt again.
 */
#include "client/framework/StandardLocations.h"

#include <QStandardPaths>

// The number is cast without a range check, so it must be a value of Qt's enumeration. The folder
// returned need not exist yet; a caller that writes there creates it first.
std::string writableLocation(int location)
{
    return QStandardPaths::writableLocation(static_cast<QStandardPaths::StandardLocation>(location))
        .toStdString();
}

std::string desktopLocation()
{
    return writableLocation(QStandardPaths::DesktopLocation);
}

std::string documentsLocation()
{
    return writableLocation(QStandardPaths::DocumentsLocation);
}

std::string fontsLocation()
{
    return writableLocation(QStandardPaths::FontsLocation);
}

std::string applicationsLocation()
{
    return writableLocation(QStandardPaths::ApplicationsLocation);
}

std::string musicLocation()
{
    return writableLocation(QStandardPaths::MusicLocation);
}

std::string moviesLocation()
{
    return writableLocation(QStandardPaths::MoviesLocation);
}

std::string picturesLocation()
{
    return writableLocation(QStandardPaths::PicturesLocation);
}

std::string tempLocation()
{
    return writableLocation(QStandardPaths::TempLocation);
}

std::string homeLocation()
{
    return writableLocation(QStandardPaths::HomeLocation);
}

// In Qt 5 this is the same folder as appLocalDataLocation.
std::string dataLocation()
{
    return writableLocation(QStandardPaths::DataLocation);
}

std::string cacheLocation()
{
    return writableLocation(QStandardPaths::CacheLocation);
}

// Shared between applications: unlike dataLocation, the path carries no application name.
std::string genericDataLocation()
{
    return writableLocation(QStandardPaths::GenericDataLocation);
}

std::string runtimeLocation()
{
    return writableLocation(QStandardPaths::RuntimeLocation);
}

std::string configLocation()
{
    return writableLocation(QStandardPaths::ConfigLocation);
}

std::string downloadLocation()
{
    return writableLocation(QStandardPaths::DownloadLocation);
}

std::string genericCacheLocation()
{
    return writableLocation(QStandardPaths::GenericCacheLocation);
}

std::string genericConfigLocation()
{
    return writableLocation(QStandardPaths::GenericConfigLocation);
}

// Qt builds this path from the organisation and application names, so those must be set before the
// call.
std::string appDataLocation()
{
    return writableLocation(QStandardPaths::AppDataLocation);
}

std::string appLocalDataLocation()
{
    return writableLocation(QStandardPaths::AppLocalDataLocation);
}

std::string appConfigLocation()
{
    return writableLocation(QStandardPaths::AppConfigLocation);
}
