#pragma once

// An object the skin makes from one of its entries and owns (styles, images).
class IRescObject {
public:
    virtual ~IRescObject() = default;
};
