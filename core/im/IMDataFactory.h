#pragma once

#include "core/base/CoreExport.h"

class CppStanza;
class IMData;

// A new, unparsed record of the class that fits a received message; none for
// kinds without a record and for pushes that change local state but do not
// come from the service domain or one of its components.
ORVANCORE_API IMData* CreateIMDataFromMessage(CppStanza* stanza);
