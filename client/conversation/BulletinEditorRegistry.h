#pragma once

#include "client/app/WndRegistry.h"

// The open bulletin editors by bulletin room id, with the rules of the
// conversation windows' registry (cascaded placement, remembered size).
class BulletinEditorRegistry : public WndRegistry {
public:
    // Made by the first registration, never freed; null before it without create.
    static BulletinEditorRegistry* instance(bool create);

private:
    BulletinEditorRegistry() = default;
};
