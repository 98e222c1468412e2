/*
 * Each guard loads the shared module pointer once and keeps it, so it unlocks the module it locked
 * even if SetModule changes the pointer meanwhile.
 */
#include "core/db/LwCacheLock.h"

#include "sdk/litework/ilite_work_module.h"

#include <atomic>

namespace {

std::atomic<ov::litework::ILiteWorkModule*> g_module{nullptr};

} // namespace

LwCacheLock::LwCacheLock() : m_module(g_module.load())
{
    if (m_module)
        m_module->lock_db();
}

LwCacheLock::~LwCacheLock()
{
    if (m_module)
        m_module->unlock_db();
}

void LwCacheLock::SetModule(ov::litework::ILiteWorkModule* module)
{
    g_module = module;
}

ov::litework::ILiteWorkModule* LwCacheLock::Module()
{
    return g_module.load();
}
