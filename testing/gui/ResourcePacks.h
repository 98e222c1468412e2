#pragma once

#include <QString>

namespace ovtest {

// The resource packs of the build (bin/Resource/Default.rdb and Res.rdb).
// The GUI test main mounts them at the resource root, as the program's skin
// does, so tests read ":/wnd/...", ":/Res/..." without a skin start-up.
QString resourcePackDir();
// False when a pack is missing.
bool mountResourcePacks();
// For a test of start-up without packs; mount them again afterwards.
void unmountResourcePacks();

} // namespace ovtest
