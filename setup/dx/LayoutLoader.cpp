/*
 * Turns layout XML into a tree of controls attached to a window. Element and attribute names are
 * compared by hash; the text is checked for depth, parsed in place, and its Window attributes are
 * applied before controls are built. TreeBuilder then walks the elements with a fixed stack,
 * giving each control to its parent while also registering a plain pointer with the window. When
 * building fails, those registrations are dropped before the partial tree is destroyed.
 */
#include "setup/dx/LayoutLoader.h"

#include "common/util/XmlDepth.h"
#include "setup/dx/dxButton.h"
#include "setup/dx/dxCanvas.h"
#include "setup/dx/dxHash.h"
#include "setup/dx/dxImage.h"
#include "setup/dx/dxLabel.h"
#include "setup/dx/dxLinkButton.h"
#include "setup/dx/dxProgressCtrl.h"
#include "setup/dx/dxSkin.h"
#include "setup/dx/dxTabControl.h"
#include "setup/dx/dxTabItem.h"
#include "setup/dx/dxWindowBase.h"

#include <rapidxml.hpp>

namespace {

using Node = rapidxml::xml_node<>;

// Containers nested inside one another, at most.
constexpr int kMaxNesting = 16;

// The container kinds, which decide how a parent takes a child. None covers controls whose child
// elements are not read.
enum class Kind { None, Canvas, Tabs, TabItem };

uint32_t hashOf(const Node* node)
{
    return dxHash(node->name(), node->name_size());
}

// Makes the control for a hashed element name, or null for an unknown one. Two names with equal
// hashes would be duplicate case labels and fail to compile.
std::unique_ptr<dxControl> createControl(uint32_t type)
{
    switch (type) {
    case "Canvas"_dxh:
        return std::make_unique<dxCanvas>();
    case "TabControl"_dxh:
        return std::make_unique<dxTabControl>();
    case "TabItem"_dxh:
        return std::make_unique<dxTabItem>();
    case "Button"_dxh:
        return std::make_unique<dxButton>();
    case "CheckBox"_dxh:
        return std::make_unique<dxCheckBox>();
    case "RadioButton"_dxh:
        return std::make_unique<dxRadioButton>();
    case "LinkButton"_dxh:
        return std::make_unique<dxLinkButton>();
    case "Label"_dxh:
        return std::make_unique<dxLabel>();
    case "Image"_dxh:
        return std::make_unique<dxImage>();
    case "ProgressCtrl"_dxh:
        return std::make_unique<dxProgressCtrl>();
    default:
        return nullptr;
    }
}

// Has to agree with createControl, because Adopt casts the parent control according to this kind.
Kind kindOf(uint32_t type)
{
    switch (type) {
    case "Canvas"_dxh:
        return Kind::Canvas;
    case "TabControl"_dxh:
        return Kind::Tabs;
    case "TabItem"_dxh:
        return Kind::TabItem;
    default:
        return Kind::None;
    }
}

// A container whose children are being read. The element is kept so the walk can go on with its
// next sibling afterwards; Build pushes only kinds other than None.
struct Level {
    const Node* element;
    dxControl* control;
    Kind kind;
};

class TreeBuilder {
public:
    explicit TreeBuilder(dxWindowBase& window) : m_window(window) {}

    // Builds from the children of Window; false when nesting exceeds the limit.
    bool Build(const Node* window, std::unique_ptr<dxControl>& root);

private:
    std::unique_ptr<dxControl> Create(const Node* element, uint32_t type);
    // Creates the element's control under the parent level; null when the element is skipped.
    dxControl* Adopt(const Node* element, const Level& parent);

    dxWindowBase& m_window;
};

std::unique_ptr<dxControl> TreeBuilder::Create(const Node* element, uint32_t type)
{
    std::unique_ptr<dxControl> control = createControl(type);
    if (!control)
        return nullptr;
    // The owner is set before the attributes, so it is already in place while they are applied.
    control->SetOwner(&m_window);
    for (auto* a = element->first_attribute(); a; a = a->next_attribute()) {
        // Attributes with an empty value are skipped, leaving the control's default.
        if (a->value_size() != 0)
            control->ApplyAttribute(dxHash(a->name(), a->name_size()), a->value());
    }
    // The window gets a plain pointer here, while ownership goes to the caller and then to the
    // parent.
    m_window.AddControl(control.get());
    return control;
}

dxControl* TreeBuilder::Adopt(const Node* element, const Level& parent)
{
    const uint32_t type = hashOf(element);
    // A tab control accepts only TabItem children, which is what makes the cast to dxTabItem below
    // valid.
    if (parent.kind == Kind::Tabs && type != "TabItem"_dxh)
        return nullptr;
    std::unique_ptr<dxControl> control = Create(element, type);
    // Kept because the unique_ptr is emptied when the parent takes the control.
    dxControl* made = control.get();
    if (!made)
        return nullptr;
    switch (parent.kind) {
    case Kind::Canvas:
        static_cast<dxCanvas*>(parent.control)->AddChild(std::move(control));
        break;
    case Kind::Tabs:
        static_cast<dxTabControl*>(parent.control)
            ->AddTab(std::unique_ptr<dxTabItem>(static_cast<dxTabItem*>(control.release())));
        break;
    case Kind::TabItem:
        static_cast<dxTabItem*>(parent.control)->SetPage(std::move(control));
        break;
    case Kind::None:
        break;
    }
    return made;
}

// Takes the first child with a known type as the root and ignores its siblings. With no such
// child, root stays null and the result is still true. For a Canvas holding a TabControl (with a
// TabItem and its Label) and then a Button, the walk goes down to the Label, climbs back through
// both tab levels and adds the Button to the Canvas.
bool TreeBuilder::Build(const Node* window, std::unique_ptr<dxControl>& root)
{
    const Node* first = window->first_node();
    // The control made here serves only to test the type and is discarded at once.
    while (first && !createControl(hashOf(first)))
        first = first->next_sibling();
    if (!first)
        return true;
    root = Create(first, hashOf(first));
    const Kind rootKind = kindOf(hashOf(first));
    if (rootKind == Kind::None || !first->first_node())
        return true;
    Level stack[kMaxNesting];
    int depth = 0;
    stack[depth++] = Level{first, root.get(), rootKind};
    const Node* current = first->first_node();
    while (depth > 0) {
        while (current) {
            dxControl* control = Adopt(current, stack[depth - 1]);
            // A skipped element counts as None, so its whole subtree is passed over.
            const Kind kind = control ? kindOf(hashOf(current)) : Kind::None;
            if (kind != Kind::None && current->first_node()) {
                // The root takes one of the 16 levels. A container without children is not pushed
                // and so does not count towards the limit.
                if (depth == kMaxNesting)
                    return false;
                stack[depth++] = Level{current, control, kind};
                current = current->first_node();
                continue;
            }
            current = current->next_sibling();
        }
        // Popping the root sets current to the root's sibling, but depth is then 0 and the loop
        // ends.
        current = stack[--depth].element->next_sibling();
    }
    return true;
}

} // namespace

bool LoadLayoutText(dxWindowBase& window, char* text, size_t size)
{
    // Must come before parsing: rapidxml handles nested elements recursively, so very deep text
    // could exhaust the stack.
    if (!xmlNestsWithin(text, size, dxSkin::kMaxXmlDepth))
        return false;
    rapidxml::xml_document<> doc;
    try {
        // Without data nodes, text between tags does not show up among the children, so the walk
        // sees elements only. Names and values point into the text buffer, which must outlive the
        // document.
        doc.parse<rapidxml::parse_no_data_nodes>(text);
    } catch (const rapidxml::parse_error&) {
        return false;
    }
    const Node* root = doc.first_node();
    if (!root || hashOf(root) != "Window"_dxh)
        return false;
    for (auto* a = root->first_attribute(); a; a = a->next_attribute())
        window.SetWindowAttribute(dxHash(a->name(), a->name_size()), a->value());
    // Marks where this layout's controls begin, so a failure removes only those and leaves earlier
    // ones registered.
    const size_t firstNew = window.AllControls().size();
    std::unique_ptr<dxControl> control;
    if (!TreeBuilder(window).Build(root, control)) {
        window.DropControlsFrom(firstNew);
        return false;
    }
    window.AddRootControl(std::move(control));
    return true;
}
