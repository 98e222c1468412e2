/*
 * Owns its children through unique_ptr, so they die with the panel; AddChild needs a non-null
 * child and sets its parent before storing it.
 */
#pragma once

#include "setup/dx/dxControl.h"

#include <memory>
#include <vector>

// A control that owns a list of children.
class dxPanel : public dxControl {
public:
    void AddChild(std::unique_ptr<dxControl> child)
    {
        child->SetParent(this);
        m_children.push_back(std::move(child));
    }
    const std::vector<std::unique_ptr<dxControl>>& Children() const { return m_children; }

protected:
    std::vector<std::unique_ptr<dxControl>> m_children;
};
