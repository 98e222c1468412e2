/*
 * Hands out one registry per window kind, made on first demand and kept in a static array until
 * the program ends, and turns ids into keys.
 */
#include "client/dialogs/CardWndRegistry.h"

#include <memory>

namespace {

std::unique_ptr<CardWndRegistry> g_registries[CardWndRegistry::KindCount];

} // namespace

CardWndRegistry* CardWndRegistry::instance(Kind kind, bool create)
{
    std::unique_ptr<CardWndRegistry>& registry = g_registries[kind];
    if (!registry && create)
        registry = std::make_unique<CardWndRegistry>();
    return registry.get();
}

std::string CardWndRegistry::key(uint64_t id)
{
    return std::to_string(static_cast<unsigned long long>(id));
}
