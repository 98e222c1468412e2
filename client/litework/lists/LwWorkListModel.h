#pragma once

#include "client/litework/lists/LwWorkItem.h"

#include <QAbstractListModel>
#include <QList>

#include <string>
#include <vector>

namespace LWCORE {
struct LW_ARTICLE_DATA;
}

// What the three work lists (tasks, knowledge articles, daily logs) share:
// one row per work, the rows kept in one fixed order (drafts, failed posts,
// pinned works with the latest pinned first, then the newest first), the
// fields handed out through roles 257 on. The lists differ in the roles after
// the read flag: the task list has the closed flag at 268 and so its pin value
// and send state one number later. GUI thread.
//
// Changes are announced by refresh (a reset) and by the row insert and remove
// notifications; callers that change rows through setData, setTop or
// setClosed refresh themselves.
class LwWorkListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        WorkIdRole = Qt::UserRole + 1,
        LocalIdRole,
        TitleRole,
        CreatorIdRole,
        CreatorNameRole,
        CreateTimeRole,
        ImageRole,
        ImageWidthRole,
        ImageHeightRole,
        SummaryRole,
        ReadRole,
    };

    ~LwWorkListModel() override;

    // Adds one row for the work unless it is listed (same work id; for
    // works not yet posted, same local id), then sorts and refreshes.
    void addWork(const LWCORE::LW_ARTICLE_DATA& work);
    // Sets `read` of the first row with the work id, then refreshes.
    void setRead(qint64 workId, bool read);
    // The row's cover from the file: its own size at once, the picture scaled
    // into the card's box, read on a pool thread when it is large (the
    // loading picture meanwhile); no cover for a file that is no picture or
    // over the caps.
    void setCoverPicture(const QModelIndex& index, const QString& path);
    // Sets the pin value of the first row with the work id, then sorts.
    void setTop(qint64 workId, int top);
    // Remove the first row with the work id, or with the local id (UTF-8),
    // then refresh (also when none matches).
    void removeWork(qint64 workId);
    void removeLocalWork(const std::string& localId);
    // The smallest work id of the sent rows; the largest qint64 without one.
    qint64 oldestWorkId() const;
    // The work id of every row in list order, unsent rows included.
    std::vector<qint64> workIds() const;
    // The row of the work id, or of a local id (UTF-8); -1 when none.
    int rowOfWork(qint64 workId) const;
    int rowOfLocalId(const std::string& localId) const;
    // A post's result for the row of the local id: 0 gives it the server's
    // id and the sent state (when a pull listed the work first, the local
    // row goes instead), -1 the failed state; the row changes, then a sort.
    // False without such a row or for another result.
    bool applyPostResult(const std::string& localId, qint64 workId, int result);
    // A model reset.
    void refresh();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    bool insertRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;
    bool removeRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;
    // Puts the rows into the fixed order; both arguments are ignored.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

protected:
    // What a list has besides the common rows: its work kind, whether its
    // rows carry the closed flag (role 268, moving pin value and send state
    // to 269 and 270), and whether adding a work asks for its creator's photo.
    struct Kind {
        int workType;
        bool hasClosed;
        bool requestsAvatar;
    };
    explicit LwWorkListModel(const Kind& kind);

    // Fills the list from the work-item core: the kind's unsent works of the
    // outbox first, then up to 20 of the newest, each converted for display.
    void loadWorks();

    // Sets the cover picture of the first row with the work id from the file.
    void setFirstImage(qint64 workId, const std::string& path);
    // Marks the first row with the work id closed.
    void setClosed(qint64 workId);
    // The rows whose read flag is false.
    int unreadCount() const;
    // The first row with the work id, or null.
    const LwTaskItem* findWork(qint64 workId) const;
    // Removes every row.
    void clearRows();

    int topRole() const;
    int sendStateRole() const;
    // 0 for the lists without the closed flag.
    int closedRole() const;

private:
    // A row has the work's id, or, for a work not yet posted, its local id.
    bool isListed(const LWCORE::LW_ARTICLE_DATA& work) const;
    LwTaskItem* rowOf(qint64 workId);
    // Sets the role's value in the row; false for a role it does not keep.
    bool setRow(const QModelIndex& index, const QVariant& value, int role);
    void readCover(LwTaskItem& row, const QString& path);

    const Kind m_kind;
    QList<LwTaskItem> m_rows;
};
