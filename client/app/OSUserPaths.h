#pragma once

#include "core/cms/OSUserPathsApi.h"

// The folder table handed to the core: each entry the user's standard folder
// through the GUI's location getters. Filled once.
const OSUserPathsApi& fillOSUserPathsApi();
