/*
 * Replaces the display text of phrase rows with the numbered text just before painting.
 */
#include "client/contacts/ChatPhraseDelegate.h"

#include "client/contacts/ChatPhraseModel.h"

ChatPhraseDelegate::~ChatPhraseDelegate() = default;

QString ChatPhraseDelegate::shownText(const QModelIndex& index)
{
    // Indexes of another model, a proxy for instance, fall back to the display role.
    const auto* model = qobject_cast<const ChatPhraseModel*>(index.model());
    return model ? model->displayText(index.row(), true) : index.data().toString();
}

void ChatPhraseDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    // The base call fills the text from the display role, so this must follow it.
    option->text = shownText(index);
}
