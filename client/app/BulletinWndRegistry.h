#pragma once

#include "client/app/WndRegistry.h"

// The open bulletin detail windows by bulletin id, with the rules of the
// conversation windows' registry.
class BulletinWndRegistry : public WndRegistry {
public:
    // Made by the first registration, never freed; null before it without create.
    static BulletinWndRegistry* instance(bool create);

private:
    BulletinWndRegistry() = default;
};

// Adds through the registry, creating it.
void registerBulletinWnd(const std::string& bulletinId, QWidget* wnd);
// Null when there is no registry or no window for the bulletin.
QWidget* findBulletinWnd(const std::string& bulletinId);
