/*
 * Answers Qt's tree queries by walking NodeData records, with each valid index holding the
 * record's address in its internal pointer. An invalid index stands for the root, which has no
 * index of its own, so its children are the top-level rows. Row numbers are looked up in the
 * parent's children list at each call, so that list must change only between the matching begin
 * and end calls of the derived model.
 */
#include "client/contacts/AbstractTreeModel.h"

#include "client/contacts/NodeData.h"
#include "client/contacts/RowRecordTexts.h"

#include <QSize>

AbstractTreeModel::AbstractTreeModel(QObject* parent) : QAbstractItemModel(parent)
{
    qRegisterMetaType<NodeData*>("NodeData*");
    registerRowRecordTexts();
}

AbstractTreeModel::~AbstractTreeModel() = default;

void AbstractTreeModel::setRoot(NodeData* root)
{
    // No reset is signalled here, so a derived model that swaps or fills the tree later has to
    // announce that itself.
    m_root = root;
    if (m_root)
        m_root->parent = nullptr;
}

NodeData* AbstractTreeModel::nodeOf(const QModelIndex& index) const
{
    return index.isValid() ? static_cast<NodeData*>(index.internalPointer()) : m_root;
}

QModelIndex AbstractTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (!hasIndex(row, column, parent))
        return QModelIndex();
    NodeData* node = nodeOf(parent);
    NodeData* child = node ? node->children.value(row) : nullptr;
    return child ? createIndex(row, column, child) : QModelIndex();
}

QModelIndex AbstractTreeModel::parent(const QModelIndex& index) const
{
    if (!index.isValid())
        return QModelIndex();
    NodeData* p = static_cast<NodeData*>(index.internalPointer())->parent;
    // Children of the root are top-level rows, and the root must not leak out as an index.
    if (!p || p == m_root)
        return QModelIndex();
    // The index wanted is the parent's, so its row is its place among the grandparent's children.
    const int row = p->parent ? p->parent->children.indexOf(p) : 0;
    return createIndex(row < 0 ? 0 : row, 0, p);
}

int AbstractTreeModel::rowCount(const QModelIndex& parent) const
{
    // By Qt's convention only column 0 has children; the invalid index has column -1 and passes.
    if (parent.column() > 0)
        return 0;
    const NodeData* node = nodeOf(parent);
    return node ? node->children.size() : 0;
}

int AbstractTreeModel::columnCount(const QModelIndex&) const
{
    return 1;
}

QVariant AbstractTreeModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return QVariant();
    NodeData* node = static_cast<NodeData*>(index.internalPointer());
    if (role == Qt::DisplayRole)
        return QVariant::fromValue(node);
    // Width 0 leaves only the height to matter.
    if (role == Qt::SizeHintRole && (node->flags & 1))
        return QSize(0, 30);
    return QVariant();
}
