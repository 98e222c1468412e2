/*
 * Keeps the one shared editor registry in a file-local pointer, filled by the first creating call.
 */
#include "client/conversation/BulletinEditorRegistry.h"

namespace {

BulletinEditorRegistry* g_registry = nullptr;

} // namespace

BulletinEditorRegistry* BulletinEditorRegistry::instance(bool create)
{
    if (!g_registry && create)
        g_registry = new BulletinEditorRegistry();
    return g_registry;
}
