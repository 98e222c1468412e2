#pragma once

#include <QAbstractItemModel>

struct NodeData;

// One-column tree over a tree of NodeData records that the derived model
// builds and owns (in node-stable containers: indexes hold raw addresses).
// The display role gives the row's NodeData pointer; group rows are 30
// pixels high, other rows take the delegate's size. Frees nothing.
class AbstractTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit AbstractTreeModel(QObject* parent = nullptr);
    ~AbstractTreeModel() override;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

protected:
    void setRoot(NodeData* root);
    NodeData* root() const { return m_root; }

private:
    NodeData* nodeOf(const QModelIndex& index) const;

    NodeData* m_root = nullptr;
};
