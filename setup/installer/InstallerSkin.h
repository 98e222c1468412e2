#pragma once

#include "setup/dx/dxSkinResource.h"

// The installer's skin package, drawn and packed at build time.
dxSkinResource InstallerSkin();
