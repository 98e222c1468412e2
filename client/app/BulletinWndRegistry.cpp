/*
 * Keeps one bulletin window registry, created on demand, behind two free functions. Registering a
 * window creates it; a lookup does not, and answers null while nothing has been registered.
 */
#include "client/app/BulletinWndRegistry.h"

namespace {

BulletinWndRegistry* g_bulletinRegistry = nullptr;

} // namespace

BulletinWndRegistry* BulletinWndRegistry::instance(bool create)
{
    if (!g_bulletinRegistry && create)
        g_bulletinRegistry = new BulletinWndRegistry();
    return g_bulletinRegistry;
}

void registerBulletinWnd(const std::string& bulletinId, QWidget* wnd)
{
    BulletinWndRegistry::instance(true)->add(bulletinId, wnd);
}

QWidget* findBulletinWnd(const std::string& bulletinId)
{
    const BulletinWndRegistry* registry = BulletinWndRegistry::instance(false);
    return registry ? registry->find(bulletinId) : nullptr;
}
