#pragma once

#include "setup/dx/dxSkinResource.h"

// The client's install package that the installer carries, built at build time.
dxSkinResource InstallerPackage();
