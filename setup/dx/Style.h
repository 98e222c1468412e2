#pragma once

#include "setup/dx/IRescObject.h"
#include "setup/dx/dxTypes.h"

#include <cstdint>
#include <memory>

class dxControl;
class dxDC;
class Image;
struct dxScaleGrid;

// How one kind of control is drawn; made by the skin from a style entry.
class Style : public IRescObject {
public:
    // Builds the style an entry's text describes (the text ends with a zero byte
    // and is parsed in place); none when it is not a style of a known type.
    static std::unique_ptr<Style> Create(char* text, size_t size);

    // Reads the properties: each attribute of Prop as (name hash, value).
    virtual void Load(uint32_t hash, const char* value) = 0;
    virtual void DrawRect(dxDC& dc, const dxRect& rect);
    virtual void Draw(dxDC& dc, dxControl& control) = 0;

protected:
    static Image* LoadImage(const char* name);
    static void ReadGrid(const char* value, dxScaleGrid& grid);
};
