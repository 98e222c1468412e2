/*
 * Copies the program's version block into two stored strings, which the getters return by
 * reference and which stay empty until readVersionResource has run.
 */
#include "client/framework/VersionResource.h"

#include <QString>

namespace {

const int kVersionChars = 31;
const int kInternalNameChars = 259;

// A static inside a function is made at first use, so initialisers running before main can rely on
// it.
std::string& storedVersion()
{
    static std::string version;
    return version;
}

std::string& storedInternalName()
{
    static std::string name;
    return name;
}

// Counts UTF-16 units, not UTF-8 bytes; null becomes empty.
std::string bounded(const char* text, int characters)
{
    return text ? QString::fromUtf8(text).left(characters).toStdString() : std::string();
}

} // namespace

bool readVersionResource()
{
    storedInternalName() = bounded(programVersionBlock.internalName, kInternalNameChars);
    storedVersion() = bounded(programVersionBlock.productVersion, kVersionChars);
    return !storedVersion().empty();
}

const std::string& productVersion()
{
    return storedVersion();
}

const std::string& productInternalName()
{
    return storedInternalName();
}
