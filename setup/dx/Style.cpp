/*
 * Turns the XML text of a style entry into a ready Style object. Create parses the text, picks a
 * concrete class from the hash of the first attribute value on Config, then feeds each attribute
 * of the first Prop child to that object's Load. The concrete styles use the protected helpers
 * here to fetch pictures from the skin and to read grid margins.
 */
#include "setup/dx/Style.h"

#include "common/util/XmlDepth.h"
#include "setup/dx/Image.h"
#include "setup/dx/StyleBackground.h"
#include "setup/dx/StyleButton.h"
#include "setup/dx/StyleCheckButton.h"
#include "setup/dx/StyleProgressCtrl.h"
#include "setup/dx/dxHash.h"
#include "setup/dx/dxSkin.h"
#include "setup/dx/dxValue.h"

#include <rapidxml.hpp>

namespace {

std::unique_ptr<Style> makeStyle(uint32_t type)
{
    switch (type) {
    case "Background"_dxh:
        return std::make_unique<Style_background>();
    case "Button"_dxh:
        return std::make_unique<Style_button>();
    case "CheckButton"_dxh:
        return std::make_unique<Style_checkButton>();
    case "ProgressCtrl"_dxh:
        return std::make_unique<Style_progressCtrl>();
    default:
        return nullptr;
    }
}

} // namespace

std::unique_ptr<Style> Style::Create(char* text, size_t size)
{
    // Nesting is checked before parsing because rapidxml descends recursively, so very deep text
    // could exhaust the stack.
    if (!xmlNestsWithin(text, size, dxSkin::kMaxXmlDepth))
        return nullptr;
    rapidxml::xml_document<> doc;
    try {
        doc.parse<0>(text);
    } catch (const rapidxml::parse_error&) {
        return nullptr;
    }
    const rapidxml::xml_node<>* root = doc.first_node("Style");
    const rapidxml::xml_node<>* config = root ? root->first_node("Config") : nullptr;
    if (!config || !config->first_attribute())
        return nullptr;
    // Only the position counts: the attribute's name is not looked at, so one placed before the
    // type would be hashed instead.
    const rapidxml::xml_attribute<>* type = config->first_attribute();
    std::unique_ptr<Style> style = makeStyle(dxHash(type->value(), type->value_size()));
    if (!style)
        return nullptr;
    if (const rapidxml::xml_node<>* prop = config->first_node("Prop")) {
        for (auto* a = prop->first_attribute(); a; a = a->next_attribute())
            style->Load(dxHash(a->name(), a->name_size()), a->value());
    }
    return style;
}

// Does nothing unless overridden; Style_background does so, while styles that depend on a
// control's state implement Draw alone.
void Style::DrawRect(dxDC&, const dxRect&) {}

Image* Style::LoadImage(const char* name)
{
    return dxSkin::Instance().LoadImage(name);
}

void Style::ReadGrid(const char* value, dxScaleGrid& grid)
{
    int n[4];
    dxValue::List(value, n, 4);
    grid.left = static_cast<uint8_t>(n[0]);
    grid.top = static_cast<uint8_t>(n[1]);
    grid.right = static_cast<uint8_t>(n[2]);
    grid.bottom = static_cast<uint8_t>(n[3]);
}
