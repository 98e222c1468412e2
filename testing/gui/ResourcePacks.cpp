/*
 * Registers the build's resource packs with Qt and takes them out again, using the same paths both
 * ways.
 */
#include "testing/gui/ResourcePacks.h"

#include <QResource>

namespace ovtest {

namespace {

const char* const kPacks[] = {"Default.rdb", "Res.rdb"};

} // namespace

QString resourcePackDir()
{
    return QStringLiteral(ORVAN_RESOURCE_PACK_DIR);
}

bool mountResourcePacks()
{
    bool all = true;
    // The call stands before "&& all" so that later packs are mounted even after one failed.
    for (const char* pack : kPacks)
        all = QResource::registerResource(resourcePackDir() + "/" + pack) && all;
    return all;
}

void unmountResourcePacks()
{
    for (const char* pack : kPacks)
        QResource::unregisterResource(resourcePackDir() + "/" + pack);
}

} // namespace ovtest
