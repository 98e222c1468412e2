#pragma once

// Root of every control.
class dxElement {
public:
    virtual ~dxElement() = default;
};
