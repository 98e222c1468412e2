#pragma once

#include <QAbstractListModel>
#include <QList>

namespace LWCORE {
struct LW_ARTICLE_DATA;
struct LW_DALIY_AUTH_DATA;
}

// The authors whose daily logs the user may read, himself included: one row
// per author with the newest log's time, title and summary and whether all
// of the author's logs are read. The user's own row first, then the newest
// log first. Process-wide, made on first use.
class LwDaliyAthModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        AuthorRole = Qt::UserRole + 1,
        TitleRole,
        NameRole,
        TimeRole,
        SummaryRole,
        ReadRole,
    };

    static LwDaliyAthModel* instance(bool create);
    ~LwDaliyAthModel() override;

    // Every readable author from the store.
    void load();
    // A new row for an author not listed; a listed author's row takes the
    // entry when its newest log is at least the row's. Sorts and resets.
    void addAuthor(const LWCORE::LW_DALIY_AUTH_DATA& author);
    // The same keyed by the log's creator (name only for a new row).
    void addLog(const LWCORE::LW_ARTICLE_DATA& log);
    // The author's read flag from the store; resets.
    void refreshReadState(uint author);
    void clear();
    // The unread logs of all listed authors, asked of the store anew.
    int unreadTotal() const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    bool insertRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;
    bool removeRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;
    // The user's own row first, the others by newest log; arguments ignored.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    struct Row {
        uint author = 0;
        QString name;
        qint64 time = 0;
        bool read = true;
        qint64 newestId = 0;
        QString title;
        QString summary;
    };

    LwDaliyAthModel();
    Row* rowOf(uint author);
    void sortAndReset();

    QList<Row> m_rows;
};
