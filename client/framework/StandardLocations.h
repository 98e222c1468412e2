#pragma once

#include <string>

// The user's standard folders as UTF-8 texts: Qt's writable location of each
// (QStandardPaths), empty when Qt has none.
std::string writableLocation(int location); // a QStandardPaths::StandardLocation

std::string desktopLocation();
std::string documentsLocation();
std::string fontsLocation();
std::string applicationsLocation();
std::string musicLocation();
std::string moviesLocation();
std::string picturesLocation();
std::string tempLocation();
std::string homeLocation();
std::string dataLocation();
std::string cacheLocation();
std::string genericDataLocation();
std::string runtimeLocation();
std::string configLocation();
std::string downloadLocation();
std::string genericCacheLocation();
std::string genericConfigLocation();
std::string appDataLocation();
std::string appLocalDataLocation();
std::string appConfigLocation();
