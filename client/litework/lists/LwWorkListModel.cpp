/*
 * Keeps the rows of a work list in m_rows and serves them to views through roles. Works come in as
 * core records through addWork, which copies their fields, fetches the cover, sorts and resets the
 * views; later results find their row again by server id or, before posting, by local id. Changes
 * reach views in three ways: a full reset by refresh, a layout change by sort, or dataChanged for
 * one row. A few methods change rows without any signal and leave that to the caller. The Kind
 * given at construction decides the role numbers and whether a closed state exists.
 */
#include "client/litework/lists/LwWorkListModel.h"

#include "client/app/AvatarMgr.h"
#include "client/app/QtOrvanClient.h"
#include "client/chat/ChatMsgItem.h"
#include "client/framework/PictureFile.h"
#include "client/framework/StatusPixmaps.h"
#include "client/framework/WidgetHelpers.h"
#include "client/litework/lists/LwSendState.h"
#include "core/client/LwBusiness.h"
#include "core/litework/LwRecords.h"

#include <algorithm>
#include <limits>

namespace {

// The loading picture of a work whose pictures are not here yet.
const int kImageLoadingPixmap = 60;
// The works a list starts with.
const int kFirstWorks = 20;

bool isPinned(const LwTaskItem& row)
{
    return row.top >= 0;
}

// The rows' positions in the fixed order: drafts first, then the failed posts
// as they stand, then the pinned rows (pinned later first; equal pins older
// first), then the rest newest first. Every row keeps its place in the list,
// a second draft as well.
std::vector<int> fixedOrder(const QList<LwTaskItem>& rows)
{
    // Each position goes into exactly one group, so the result is a permutation of the rows, which
    // sort relies on. The send state is tested before the pin: a pinned draft stays among the
    // drafts.
    std::vector<int> drafts, failed, pinned, rest;
    for (int i = 0; i < rows.size(); ++i) {
        const LwTaskItem& row = rows.at(i);
        if (row.sendState == LwSendState::Draft)
            drafts.push_back(i);
        else if (row.sendState == LwSendState::SendFailed)
            failed.push_back(i);
        else if (isPinned(row))
            pinned.push_back(i);
        else
            rest.push_back(i);
    }
    // For pins 3, 5 and 5 the two rows with 5 come first, the older of them leading, and then the
    // row with 3.
    std::stable_sort(pinned.begin(), pinned.end(), [&rows](int a, int b) {
        const LwTaskItem& x = rows.at(a);
        const LwTaskItem& y = rows.at(b);
        return x.top != y.top ? x.top > y.top : x.createTime < y.createTime;
    });
    std::stable_sort(rest.begin(), rest.end(),
                     [&rows](int a, int b) { return rows.at(a).createTime > rows.at(b).createTime; });
    std::vector<int> order = drafts;
    for (const std::vector<int>* group : {&failed, &pinned, &rest})
        order.insert(order.end(), group->begin(), group->end());
    return order;
}

} // namespace

LwWorkListModel::LwWorkListModel(const Kind& kind) : m_kind(kind)
{
    QtOrvanClient::instance();
}

LwWorkListModel::~LwWorkListModel() = default;

// The roles after ReadRole shift with the kind: with a closed state they are closed, pin, send
// state at +1, +2, +3, matching LwTaskModel::TaskRole; without it pin and send state take +1 and
// +2.
int LwWorkListModel::topRole() const
{
    return m_kind.hasClosed ? ReadRole + 2 : ReadRole + 1;
}

int LwWorkListModel::sendStateRole() const
{
    return topRole() + 1;
}

int LwWorkListModel::closedRole() const
{
    // 0 means that the kind has no closed role. It is also Qt::DisplayRole, so users of this value
    // must rule out 0 before comparing.
    return m_kind.hasClosed ? ReadRole + 1 : 0;
}

void LwWorkListModel::loadWorks()
{
    LwBusiness* core = QtOrvanClient::instance()->LwMgr();
    if (!core)
        return;
    std::vector<LWCORE::LW_ARTICLE_DATA> works;
    core->GetWorkList(m_kind.workType, kFirstWorks, works);
    core->HandleLwData(works);
    // Calling this again adds no duplicates, because addWork skips listed works.
    for (const LWCORE::LW_ARTICLE_DATA& work : works)
        addWork(work);
}

void LwWorkListModel::addWork(const LWCORE::LW_ARTICLE_DATA& work)
{
    if (isListed(work))
        return;
    LwTaskItem row;
    row.localId = QString::fromStdString(work.myworkid);
    row.workId = work.workid;
    row.read = work.isread;
    // For kinds without a closed state the flag stays false whatever the record says.
    row.closed = m_kind.hasClosed && work.taskstatus != 0;
    row.sendState = work.sendstate;
    row.top = work.topvalue;
    row.createTime = static_cast<quint64>(work.ctime);
    row.summary = QString::fromStdString(work.summary);
    row.creatorName = getUserName(work.creatorid);
    row.title = QString::fromStdString(work.title);
    row.creatorId = work.creatorid;
    if (m_kind.requestsAvatar)
        AvatarMgr::instance(true)->requestAvatar(work.creatorid, true);
    // The first picture's file becomes the cover. If there is none but the body refers to a
    // picture, the loading picture stands in until setFirstImage brings the file.
    if (!work.imgs.empty())
        readCover(row, QString::fromStdString(work.imgs.front().second));
    else if (work.html.find("<img src=") != std::string::npos)
        row.image = getStatusPixmap(kImageLoadingPixmap).toImage();
    // Appended at the end, so the rows that views already know keep their numbers until sort maps
    // them to new ones.
    m_rows << row;
    sort(0);
    refresh();
}

void LwWorkListModel::setFirstImage(qint64 workId, const std::string& path)
{
    if (LwTaskItem* row = rowOf(workId))
        readCover(*row, QString::fromStdString(path));
}

void LwWorkListModel::setCoverPicture(const QModelIndex& index, const QString& path)
{
    if (index.isValid() && index.row() < m_rows.size())
        readCover(m_rows[index.row()], path);
}

void LwWorkListModel::readCover(LwTaskItem& row, const QString& path)
{
    // The card shows the cover at most 110 high; its own size stays in the row.
    const QSize box(1024, 512);
    // The picture can arrive after rows have been moved or removed, so the callback keeps the ids
    // and searches again instead of holding a reference. Both ids are compared because works not
    // yet posted share id 0.
    const qint64 workId = row.workId;
    const QString localId = row.localId;
    const auto arrived = [this, workId, localId](const QImage& image) {
        for (int i = 0; i < m_rows.size(); ++i) {
            if (m_rows[i].workId != workId || m_rows[i].localId != localId)
                continue;
            m_rows[i].image = image;
            emit dataChanged(index(i, 0), index(i, 0));
            return;
        }
    };
    QSize shown;
    QSize source;
    const PictureRead read = readPictureFileSoon(this, path, box, &row.image, &shown, arrived, &source);
    // A picture that comes later shows the loading picture until the callback replaces it. With no
    // picture the image is cleared and the size becomes that of an empty QSize, -1 by -1.
    if (read == PictureRead::Later)
        row.image = getStatusPixmap(kImageLoadingPixmap).toImage();
    if (read == PictureRead::None) {
        row.image = QImage();
        source = QSize();
    }
    row.imageWidth = source.width();
    row.imageHeight = source.height();
}

void LwWorkListModel::setRead(qint64 workId, bool read)
{
    if (LwTaskItem* row = rowOf(workId))
        row->read = read;
    // The reset happens even when no row has the id.
    refresh();
}

void LwWorkListModel::setTop(qint64 workId, int top)
{
    if (LwTaskItem* row = rowOf(workId))
        row->top = top;
    // A new pin value changes the row's place; sort announces a layout change, so selections
    // survive, unlike with refresh.
    sort(0);
}

// Sends no signal: the caller repaints, either the one row with update or the whole list with
// refresh.
void LwWorkListModel::setClosed(qint64 workId)
{
    if (LwTaskItem* row = rowOf(workId))
        row->closed = true;
}

void LwWorkListModel::removeWork(qint64 workId)
{
    // Expects a server id: 0 would match the first row that has not been posted yet.
    const auto found = std::find_if(m_rows.begin(), m_rows.end(),
                                    [workId](const LwTaskItem& row) { return row.workId == workId; });
    if (found != m_rows.end())
        m_rows.erase(found);
    refresh();
}

void LwWorkListModel::removeLocalWork(const std::string& localId)
{
    // Expects a non-empty local id, since works that were not written here all carry an empty one.
    const auto found = std::find_if(m_rows.begin(), m_rows.end(), [&localId](const LwTaskItem& row) {
        return row.localId.toStdString() == localId;
    });
    if (found != m_rows.end())
        m_rows.erase(found);
    refresh();
}

qint64 LwWorkListModel::oldestWorkId() const
{
    // Only sent rows count, because drafts and failed posts may still have id 0 and would win the
    // minimum. Oldest means the smallest id, not the earliest creation time. Without a sent row
    // the result is the largest qint64.
    qint64 oldest = std::numeric_limits<qint64>::max();
    for (const LwTaskItem& row : m_rows) {
        if (row.sendState == LwSendState::Sent)
            oldest = std::min(oldest, row.workId);
    }
    return oldest;
}

std::vector<qint64> LwWorkListModel::workIds() const
{
    std::vector<qint64> ids;
    ids.reserve(size_t(m_rows.size()));
    for (const LwTaskItem& row : m_rows)
        ids.push_back(row.workId);
    return ids;
}

int LwWorkListModel::unreadCount() const
{
    return int(std::count_if(m_rows.begin(), m_rows.end(), [](const LwTaskItem& row) { return !row.read; }));
}

// The pointer leads into m_rows and is good only until rows are added, removed or sorted.
const LwTaskItem* LwWorkListModel::findWork(qint64 workId) const
{
    for (const LwTaskItem& row : m_rows) {
        if (row.workId == workId)
            return &row;
    }
    return nullptr;
}

bool LwWorkListModel::isListed(const LWCORE::LW_ARTICLE_DATA& work) const
{
    if (work.workid != 0)
        return findWork(work.workid) != nullptr;
    // Works not yet on the server all have id 0: each is told by its local id.
    const QString localId = QString::fromStdString(work.myworkid);
    return std::any_of(m_rows.begin(), m_rows.end(), [&localId](const LwTaskItem& row) {
        return row.workId == 0 && row.localId == localId;
    });
}

int LwWorkListModel::rowOfWork(qint64 workId) const
{
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows.at(i).workId == workId)
            return i;
    }
    return -1;
}

int LwWorkListModel::rowOfLocalId(const std::string& localId) const
{
    const QString id = QString::fromStdString(localId);
    for (int i = 0; i < m_rows.size(); ++i) {
        // An empty id matches nothing; otherwise it would hit the first work that was not written
        // here.
        if (!id.isEmpty() && m_rows.at(i).localId == id)
            return i;
    }
    return -1;
}

// Settles a work sent from here: the row is found by its local id and result becomes its send
// state unchanged. Results other than 0 and -1, and unknown local ids, change nothing and return
// false.
bool LwWorkListModel::applyPostResult(const std::string& localId, qint64 workId, int result)
{
    const int row = rowOfLocalId(localId);
    if ((result != 0 && result != -1) || row < 0)
        return false;
    if (result == 0) {
        // A pull may have listed the posted work before this result arrives, leaving it in two
        // rows. If the local row is 0 and row 3 already has server id 77, a result with 77 removes
        // row 0 and keeps the pulled one.
        const int pulled = rowOfWork(workId);
        if (pulled >= 0 && pulled != row) {
            removeRows(row, 1);
            return true;
        }
        m_rows[row].workId = workId;
    }
    m_rows[row].sendState = result;
    // Must come before sort, after which the row number may belong to another work.
    emit dataChanged(index(row), index(row));
    sort(0);
    return true;
}

LwTaskItem* LwWorkListModel::rowOf(qint64 workId)
{
    // Casting const away is valid here because this method runs on a non-const model, so the rows
    // themselves are not const.
    return const_cast<LwTaskItem*>(findWork(workId));
}

void LwWorkListModel::clearRows()
{
    // Views are not told; the caller has to follow with refresh.
    m_rows.clear();
}

// Makes views read everything again. A reset also drops their selection and current row, so
// changes that should keep these use dataChanged or sort.
void LwWorkListModel::refresh()
{
    beginResetModel();
    endResetModel();
}

// A flat list: the rows hang under the root only.
int LwWorkListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows.size();
}

int LwWorkListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 1;
}

QVariant LwWorkListModel::data(const QModelIndex& index, int role) const
{
    // A row out of range gives false instead of an invalid QVariant; read as a number it is 0.
    if (index.row() < 0 || index.row() >= m_rows.size())
        return QVariant(false);
    const LwTaskItem& row = m_rows.at(index.row());
    switch (role) {
    case WorkIdRole:
        return qlonglong(row.workId);
    case LocalIdRole:
        return row.localId;
    case TitleRole:
        return row.title;
    case CreatorIdRole:
        return row.creatorId;
    case CreatorNameRole:
        return row.creatorName;
    case CreateTimeRole:
        return qulonglong(row.createTime);
    case ImageRole:
        return row.image;
    case ImageWidthRole:
        return row.imageWidth;
    case ImageHeightRole:
        return row.imageHeight;
    case SummaryRole:
        return row.summary;
    case ReadRole:
        return row.read;
    default:
        break;
    }
    // These role numbers depend on the kind and are no constants, so they cannot be cases of the
    // switch.
    if (role == closedRole() && role != 0)
        return row.closed;
    if (role == topRole())
        return row.top;
    if (role == sendStateRole())
        return row.sendState;
    return QVariant();
}

bool LwWorkListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // Each change is announced for its row alone.
    if (!setRow(index, value, role))
        return QAbstractListModel::setData(index, value, role);
    // The row is not moved: after a new pin, send state or creation time, the order follows only
    // at the next sort.
    emit dataChanged(index, index, {role});
    return true;
}

// Stores one value without any signal and returns whether the role is known. On false, setData
// falls back to the base class, which stores nothing.
bool LwWorkListModel::setRow(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return false;
    LwTaskItem& row = m_rows[index.row()];
    switch (role) {
    case WorkIdRole:
        row.workId = value.toLongLong();
        return true;
    case LocalIdRole:
        row.localId = value.toString();
        return true;
    case TitleRole:
        row.title = value.toString();
        return true;
    case CreatorIdRole:
        row.creatorId = value.toUInt();
        return true;
    case CreatorNameRole:
        row.creatorName = value.toString();
        return true;
    case CreateTimeRole:
        row.createTime = value.toULongLong();
        return true;
    case ImageRole:
        row.image = qvariant_cast<QImage>(value);
        return true;
    case ImageWidthRole:
        row.imageWidth = value.toInt();
        return true;
    case ImageHeightRole:
        row.imageHeight = value.toInt();
        return true;
    case SummaryRole:
        row.summary = value.toString();
        return true;
    case ReadRole:
        row.read = value.toBool();
        return true;
    default:
        break;
    }
    if (role == closedRole() && role != 0) {
        row.closed = value.toBool();
        return true;
    }
    if (role == topRole()) {
        row.top = value.toInt();
        return true;
    }
    if (role == sendStateRole()) {
        row.sendState = value.toInt();
        return true;
    }
    return false;
}

bool LwWorkListModel::insertRows(int row, int count, const QModelIndex& parent)
{
    // row may equal the size, which appends.
    if (count < 1 || row < 0 || row > m_rows.size())
        return false;
    beginInsertRows(parent, row, row + count - 1);
    // The new rows hold the defaults of LwTaskItem: id 0, read, not pinned. Setting their values
    // is up to the caller.
    for (int i = 0; i < count; ++i)
        m_rows.insert(row, LwTaskItem());
    endInsertRows();
    return true;
}

bool LwWorkListModel::removeRows(int row, int count, const QModelIndex& parent)
{
    if (count < 1 || row < 0 || row + count > m_rows.size())
        return false;
    // The signal takes the last row inclusively, while erase takes an end past it: row 2 with
    // count 3 announces 2 to 4 and erases up to 5.
    beginRemoveRows(parent, row, row + count - 1);
    m_rows.erase(m_rows.begin() + row, m_rows.begin() + row + count);
    endRemoveRows();
    return true;
}

// Applies the fixed order and ignores both arguments. Views need the sequence kept: announce the
// change, reorder the rows, remap the persistent indexes, then report it done.
void LwWorkListModel::sort(int, Qt::SortOrder)
{
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const std::vector<int> order = fixedOrder(m_rows);
    QList<LwTaskItem> rows;
    rows.reserve(m_rows.size());
    // The inverse of order, from old row to new: an order of 2, 0, 1 gives newRowOf 1, 2, 0, so
    // the work from row 2 is now in row 0.
    std::vector<int> newRowOf(order.size());
    for (size_t i = 0; i < order.size(); ++i) {
        rows << m_rows.at(order[i]);
        newRowOf[size_t(order[i])] = int(i);
    }
    m_rows = rows;
    // Views' current and selected rows follow their works.
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    // Looks up each index by its old row, so every persistent index must lie within the rows that
    // were sorted; methods that erase rows therefore notify the views before a later sort.
    for (const QModelIndex& index : before)
        after << this->index(newRowOf[size_t(index.row())], index.column());
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}
