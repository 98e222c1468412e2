#pragma once

#include "setup/dx/dxSkinResource.h"

// The updater's skin package, drawn and packed at build time.
dxSkinResource OvupdSkin();
