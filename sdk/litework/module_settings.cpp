#include "sdk/litework/module_settings.h"

namespace ov {
namespace litework {

ModuleSettings& module_settings()
{
    static ModuleSettings settings;
    return settings;
}

} // namespace litework
} // namespace ov
