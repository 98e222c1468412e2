/*
 * Edits a private copy of the stored phrases and passes the changes on to ChatPhraseStore by row
 * number. Both sides must therefore keep the same order. Each edit changes the copy and tells the
 * views first, then calls the store.
 */
#include "client/contacts/ChatPhraseModel.h"

#include "client/framework/ChatPhraseStore.h"

#include <QSize>

#include <iterator>

namespace {

const QString kPhraseNumberGap = QStringLiteral("     ");

} // namespace

ChatPhraseModel::ChatPhraseModel(QObject* parent) : QAbstractListModel(parent)
{
    const std::vector<std::string>& phrases = ChatPhraseStore::instance()->phrases();
    m_phrases.assign(phrases.begin(), phrases.end());
    beginResetModel();
    endResetModel();
}

ChatPhraseModel::~ChatPhraseModel() = default;

// Walks the list from its start without a range check; callers check the row first.
std::list<std::string>::iterator ChatPhraseModel::at(int row)
{
    return std::next(m_phrases.begin(), row);
}

int ChatPhraseModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_phrases.size());
}

QVariant ChatPhraseModel::data(const QModelIndex& index, int role) const
{
    // The phrase may have been removed since the index was made.
    if (!index.isValid() || index.row() >= int(m_phrases.size()))
        return QVariant();
    switch (role) {
    case Qt::SizeHintRole:
        return QSize(310, 27);
    case Qt::TextAlignmentRole:
        return int(Qt::AlignVCenter | Qt::AlignLeft);
    case Qt::DisplayRole:
        return displayText(index.row(), false);
    default:
        return QVariant();
    }
}

QString ChatPhraseModel::displayText(int row, bool numbered) const
{
    if (row < 0 || row >= int(m_phrases.size()))
        return QString();
    const QString phrase = QString::fromStdString(*std::next(m_phrases.begin(), row));
    // An empty phrase gets no number, so a row blanked by beginEdit shows nothing at all under the
    // editor.
    if (!numbered || phrase.isEmpty())
        return phrase;
    // Rows count from 0 and the shown numbers from 1: row 2 is shown as 3.
    return QString::number(row + 1) + kPhraseNumberGap + phrase;
}

void ChatPhraseModel::addPhrase()
{
    const int row = int(m_phrases.size());
    beginInsertRows(QModelIndex(), row, row);
    m_phrases.emplace_back();
    endInsertRows();
}

void ChatPhraseModel::beginEdit(int row)
{
    if (row < 0 || row >= int(m_phrases.size()))
        return;
    // The store keeps its phrase; a later setPhrase writes the row again.
    at(row)->clear();
    emit dataChanged(index(row), index(row));
}

void ChatPhraseModel::setPhrase(int row, const QString& text, bool existing)
{
    if (row < 0 || row >= int(m_phrases.size()))
        return;
    const std::string utf8 = text.toStdString();
    *at(row) = utf8;
    emit dataChanged(index(row), index(row));
    if (existing)
        ChatPhraseStore::instance()->replace(row, utf8.c_str());
    else
        ChatPhraseStore::instance()->add(utf8.c_str());
}

bool ChatPhraseModel::removePhrase(int row)
{
    if (row < 0 || row >= int(m_phrases.size()))
        return false;
    beginRemoveRows(QModelIndex(), row, row);
    m_phrases.erase(at(row));
    endRemoveRows();
    // The row leaves the model whatever the store answers; the result is the store's alone.
    return ChatPhraseStore::instance()->remove(row);
}

void ChatPhraseModel::movePhrase(int row, bool up)
{
    // Both directions become one exchange of rows first and first + 1: row 3 up and row 2 down
    // both give first = 2.
    const int first = up ? row - 1 : row;
    if (first < 0 || first + 1 >= int(m_phrases.size()))
        return;
    // Moving the lower row of the pair above the upper one.
    beginMoveRows(QModelIndex(), first + 1, first + 1, QModelIndex(), first);
    // Splicing relinks the list node without copying the string.
    m_phrases.splice(at(first), m_phrases, at(first + 1));
    endMoveRows();
    if (up)
        ChatPhraseStore::instance()->moveUp(row);
    else
        ChatPhraseStore::instance()->moveDown(row);
}
