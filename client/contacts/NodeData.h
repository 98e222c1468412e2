#pragma once

#include <QList>
#include <QMetaType>

#include <cstdint>

// The head of every row of the contacts area's tree models. Each model
// appends its own fields behind it in a record of its own; readers cast by
// the whole flags word. Bit 0 marks a group row, bit 1 an item row.
struct NodeData {
    int32_t flags = 0;
    NodeData* parent = nullptr;
    QList<NodeData*> children;
};

Q_DECLARE_METATYPE(NodeData*)
