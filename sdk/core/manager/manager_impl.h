/*
 * Declares the IManager implementation behind manager(); it has no data members, so its state
 * lives elsewhere.
 */
#pragma once

#include "sdk/core/manager/imanager.h"

namespace ov {

class ManagerImpl : public IManager {
public:
    ILOG* log() override;
    void init(const char* log_dir, int level) override;
    IModule* module(const char* name) override;
    void noop() override;
    void stop() override;
    void shutdown() override;
};

} // namespace ov
