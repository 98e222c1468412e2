// The version block of one executable, built with its product version and
// internal name; read before main.
#include "client/framework/VersionResource.h"

const VersionBlock programVersionBlock{ORVAN_INTERNAL_NAME, ORVAN_PRODUCT_VERSION};

namespace {

const bool versionRead = readVersionResource();

} // namespace
