#include "client/litework/lists/LwDaliyAthModel.h"

#include "client/app/AvatarMgr.h"
#include "client/app/QtOrvanClient.h"
#include "client/app/User.h"
#include "client/chat/ChatMsgItem.h"
#include "core/client/LwBusiness.h"
#include "core/litework/LwRecords.h"

#include <algorithm>
#include <vector>

namespace {

LwDaliyAthModel* s_athModel = nullptr;

QString oneLineSummary(const std::string& summary)
{
    return QString::fromStdString(summary).replace(QLatin1Char('\n'), QLatin1Char('-'));
}

} // namespace

LwDaliyAthModel* LwDaliyAthModel::instance(bool create)
{
    if (!s_athModel && create)
        s_athModel = new LwDaliyAthModel;
    return s_athModel;
}

LwDaliyAthModel::LwDaliyAthModel() : QAbstractListModel(nullptr) {}

LwDaliyAthModel::~LwDaliyAthModel()
{
    if (s_athModel == this)
        s_athModel = nullptr;
}

void LwDaliyAthModel::load()
{
    LwBusiness* lw = QtOrvanClient::instance()->LwMgr();
    if (!lw)
        return;
    std::vector<LWCORE::LW_DALIY_AUTH_DATA> authors;
    lw->GetLogAuthListData(authors);
    for (const LWCORE::LW_DALIY_AUTH_DATA& author : authors)
        addAuthor(author);
}

LwDaliyAthModel::Row* LwDaliyAthModel::rowOf(uint author)
{
    for (Row& row : m_rows) {
        if (row.author == author)
            return &row;
    }
    return nullptr;
}

void LwDaliyAthModel::addAuthor(const LWCORE::LW_DALIY_AUTH_DATA& author)
{
    Row* row = rowOf(author.uid);
    if (!row) {
        Row added;
        added.author = author.uid;
        added.name = QString::fromStdString(author.name);
        added.time = author.ctime;
        added.read = author.allread != 0;
        added.newestId = author.workid;
        added.title = QString::fromStdString(author.title);
        added.summary = oneLineSummary(author.summary);
        AvatarMgr::instance(true)->requestAvatar(author.uid, true);
        m_rows.append(added);
    } else if (author.workid >= row->newestId) {
        row->name = QString::fromStdString(author.name);
        row->time = author.ctime;
        row->read = author.allread != 0;
        row->newestId = author.workid;
        row->title = QString::fromStdString(author.title);
        row->summary = oneLineSummary(author.summary);
    }
    sortAndReset();
}

void LwDaliyAthModel::addLog(const LWCORE::LW_ARTICLE_DATA& log)
{
    Row* row = rowOf(log.creatorid);
    if (!row) {
        Row added;
        added.author = log.creatorid;
        added.name = getUserName(log.creatorid);
        added.time = log.ctime;
        added.read = log.isread;
        added.newestId = log.workid;
        added.title = QString::fromStdString(log.title);
        added.summary = oneLineSummary(log.summary);
        AvatarMgr::instance(true)->requestAvatar(log.creatorid, true);
        m_rows.append(added);
    } else if (log.workid >= row->newestId) {
        row->time = log.ctime;
        row->read = log.isread;
        row->newestId = log.workid;
        row->title = QString::fromStdString(log.title);
        row->summary = oneLineSummary(log.summary);
    }
    sortAndReset();
}

void LwDaliyAthModel::refreshReadState(uint author)
{
    LwBusiness* lw = QtOrvanClient::instance()->LwMgr();
    Row* row = rowOf(author);
    if (lw && row)
        row->read = lw->GetAuthReadState(author);
    beginResetModel();
    endResetModel();
}

void LwDaliyAthModel::clear()
{
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

int LwDaliyAthModel::unreadTotal() const
{
    LwBusiness* lw = QtOrvanClient::instance()->LwMgr();
    if (!lw)
        return 0;
    int total = 0;
    for (const Row& row : m_rows)
        total += lw->GetAuthLogsUnReadCnt(row.author);
    return total;
}

void LwDaliyAthModel::sortAndReset()
{
    beginResetModel();
    sort(0);
    endResetModel();
}

void LwDaliyAthModel::sort(int, Qt::SortOrder)
{
    const User* user = User::instance(false);
    const uint me = user ? user->uid : 0;
    QList<Row> sorted;
    QList<Row> others;
    for (const Row& row : m_rows) {
        if (row.author == me && sorted.isEmpty())
            sorted.append(row);
        else
            others.append(row);
    }
    std::sort(others.begin(), others.end(),
              [](const Row& a, const Row& b) { return a.newestId > b.newestId; });
    m_rows = sorted + others;
}

int LwDaliyAthModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows.size();
}

int LwDaliyAthModel::columnCount(const QModelIndex&) const
{
    return 1;
}

QVariant LwDaliyAthModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return QVariant(0u);
    const Row& row = m_rows.at(index.row());
    switch (role) {
    case AuthorRole:
        return row.author;
    case TitleRole:
        return row.title;
    case NameRole:
        return row.name;
    case TimeRole:
        return row.time;
    case SummaryRole:
        return row.summary;
    case ReadRole:
        return row.read;
    default:
        return QVariant();
    }
}

bool LwDaliyAthModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role < AuthorRole || role > ReadRole)
        return QAbstractListModel::setData(index, value, role);
    if (!index.isValid() || index.row() >= m_rows.size())
        return false;
    Row& row = m_rows[index.row()];
    switch (role) {
    case AuthorRole:
        row.author = value.toUInt();
        break;
    case TitleRole:
        row.title = value.toString();
        break;
    case NameRole:
        row.name = value.toString();
        break;
    case TimeRole:
        row.time = value.toLongLong();
        break;
    case SummaryRole:
        row.summary = value.toString();
        break;
    default:
        row.read = value.toBool();
        break;
    }
    emit dataChanged(index, index, {role});
    return true;
}

bool LwDaliyAthModel::insertRows(int row, int count, const QModelIndex&)
{
    if (count < 1 || row < 0 || row > m_rows.size())
        return false;
    beginInsertRows(QModelIndex(), row, row + count - 1);
    for (int i = 0; i < count; ++i)
        m_rows.insert(row, Row());
    endInsertRows();
    return true;
}

bool LwDaliyAthModel::removeRows(int row, int count, const QModelIndex&)
{
    if (count < 1 || row < 0 || row + count > m_rows.size())
        return false;
    beginRemoveRows(QModelIndex(), row, row + count - 1);
    for (int i = 0; i < count; ++i)
        m_rows.removeAt(row);
    endRemoveRows();
    return true;
}
