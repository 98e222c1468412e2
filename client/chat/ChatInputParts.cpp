// ChatTextEdit: the document walked into message parts, the message text and
// the mention lists.
#include "client/chat/ChatTextEdit.h"

#include "client/chat/OrvanMsgBlock.h"
#include "client/chat/SplitByWords.h"
#include "client/chat/TxAtSomeBodyData.h"
#include "client/chat/TxBlockKinds.h"
#include "client/chat/TxReplyReplyData.h"
#include "richcore/rich/RichCore.h"

#include <QFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <functional>

namespace {

// One run of the input: count characters of one kind. text is the run's
// text, a classic or expression emoticon's name, or a picture's path.
struct Fragment {
    enum Kind { Text, Classic, Expression, Picture, Mention, Reply, LineBreak };
    Kind kind = Text;
    int position = 0; // in the document
    int count = 0;
    QString text;
    const TxAtSomeBodyData* mention = nullptr;
    const TxReplyReplyData* reply = nullptr;
};

// The emoticon id of a resource name: the number at the start of its last
// "/" section; 0 when there is none.
int emoticonIdOf(const QString& name)
{
    const QString last = name.section(QLatin1Char('/'), -1);
    int digits = 0;
    while (digits < last.size() && last.at(digits).isDigit())
        ++digits;
    return digits ? last.left(digits).toInt() : 0;
}

void classifyImage(const QString& name, Fragment& out)
{
    out.text = name;
    out.kind = Fragment::Picture;
    if (!name.startsWith(QLatin1Char(':')))
        return;
    const int id = emoticonIdOf(name);
    const EMOSTRUCT* entry = id > 0 ? RichCore::EChStructFromIndex(id - 1) : nullptr;
    if (!entry)
        return;
    out.text = QString::fromStdString(entry->text);
    out.kind = RichCore::IsClassicECh(std::to_string(id)) ? Fragment::Classic : Fragment::Expression;
}

Fragment classify(const QTextFragment& piece)
{
    Fragment out;
    out.position = piece.position();
    out.count = piece.length();
    const QTextCharFormat format = piece.charFormat();
    if (format.isImageFormat()) {
        classifyImage(format.toImageFormat().name(), out);
    } else if (format.objectType() == TxAtSomeBodyObjectType) {
        out.kind = Fragment::Mention;
        out.mention = qvariant_cast<TxAtSomeBodyData*>(format.property(TxAtSomeBodyProperty));
    } else if (format.objectType() == TxReplyReplyObjectType) {
        out.kind = Fragment::Reply;
        out.reply = qvariant_cast<TxReplyReplyData*>(format.property(TxReplyReplyProperty));
    } else {
        // Shift+Enter's line separator and blanks that cannot break travel as
        // plain text does.
        out.text = piece.text();
        out.text.replace(QChar::LineSeparator, QLatin1Char('\n')).replace(QChar::Nbsp, QLatin1Char(' '));
    }
    return out;
}

// Every fragment in reading order, with a line break between blocks (an
// input that ends with an empty line ends with one).
void walkInput(const QTextDocument* doc, const std::function<void(const Fragment&)>& visit)
{
    Fragment lineBreak;
    lineBreak.kind = Fragment::LineBreak;
    lineBreak.text = QStringLiteral("\n");
    lineBreak.count = 1;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        if (block != doc->begin()) {
            lineBreak.position = block.position() - 1;
            visit(lineBreak);
        }
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().isValid())
                visit(classify(it.fragment()));
        }
    }
}

QString emoticonCode(const QString& name)
{
    return QStringLiteral("[%1]").arg(name);
}

// The text of a run: text as it stands, mentions as their text, classic
// emoticons as codes, line breaks; nothing for the other objects.
bool appendText(QString& text, const Fragment& piece)
{
    switch (piece.kind) {
    case Fragment::Text:
    case Fragment::LineBreak:
        text += piece.text;
        return true;
    case Fragment::Mention:
        if (piece.mention)
            text += piece.mention->text;
        return true;
    case Fragment::Classic:
        for (int i = 0; i < piece.count; ++i)
            text += emoticonCode(piece.text);
        return true;
    default:
        return false;
    }
}

std::vector<OrvanMsgBlock> cutByMentions(const QString& text, QTextEdit* input)
{
    std::vector<OrvanMsgBlock> blocks;
    splitTextByWords(text.toStdString(), ChatTextEdit::mentionTexts(input), &blocks);
    return blocks;
}

// A copy of the picture in the account's image folder; empty when the copy
// failed.
QString copyPicture(const QString& path)
{
    const QString copy = ChatTextEdit::newPngPath(false);
    return QFile::copy(path, copy) ? copy : QString();
}

template <typename T, typename Get> std::vector<T> collectMentions(QTextEdit* editor, Get get)
{
    std::vector<T> out;
    if (!editor)
        return out;
    walkInput(editor->document(), [&](const Fragment& piece) {
        if (piece.kind != Fragment::Mention || !piece.mention)
            return;
        T value = get(*piece.mention);
        if (std::find(out.begin(), out.end(), value) == out.end())
            out.push_back(value);
    });
    return out;
}

// Blanks and line breaks alone say nothing: such text is no message.
bool isBlank(const QString& text)
{
    return text.trimmed().isEmpty();
}

} // namespace

int ChatTextEdit::analyseInput() const
{
    int flags = 0;
    int count = 0;
    walkInput(document(), [&](const Fragment& piece) {
        switch (piece.kind) {
        case Fragment::Text:
            count += piece.count;
            if (!isBlank(piece.text))
                flags |= HasText;
            break;
        case Fragment::Classic:
        case Fragment::Mention:
        case Fragment::Reply:
            count += piece.count;
            flags |= HasText;
            break;
        case Fragment::Expression:
        case Fragment::Picture:
            flags |= HasObjects;
            break;
        case Fragment::LineBreak:
            break;
        }
    });
    if (count > maxLength)
        flags |= OverLimit;
    return flags;
}

int ChatTextEdit::collectMsgParts(MsgPartCallback fn, void* context)
{
    m_partRanges.clear();
    if (document()->isEmpty())
        return 0;
    const int flags = analyseInput();
    // Only blanks and line breaks: as empty as an empty input.
    if (!(flags & (HasText | HasObjects)))
        return 0;
    if (flags & OverLimit)
        return OverLimit;
    if (!splitParts && (flags & HasText))
        collectWhole(fn, context);
    else
        collectSplit(fn, context);
    return flags;
}

void ChatTextEdit::collectSplit(MsgPartCallback fn, void* context)
{
    std::vector<unsigned int> ids = mentionIds(this);
    QString text;
    int textStart = -1;
    int textEnd = -1;
    const auto flushText = [&] {
        if (!isBlank(text)) {
            std::vector<OrvanMsgBlock> blocks = cutByMentions(text, this);
            m_partRanges.emplace_back(textStart, textEnd);
            fn(1, &blocks, context, &ids);
        }
        text.clear();
        textStart = -1;
    };
    // Each object of a run is a part of its own, one character long.
    const auto handObjects = [&](const Fragment& piece, int kind, QString& data) {
        for (int i = 0; i < piece.count && !data.isEmpty(); ++i) {
            m_partRanges.emplace_back(piece.position + i, piece.position + i + 1);
            fn(kind, &data, context, &ids);
        }
    };
    walkInput(document(), [&](const Fragment& piece) {
        if (appendText(text, piece)) {
            if (textStart < 0)
                textStart = piece.position;
            textEnd = piece.position + piece.count;
            return;
        }
        if (piece.kind == Fragment::Expression) {
            flushText();
            QString code = emoticonCode(piece.text);
            handObjects(piece, 2, code);
        } else if (piece.kind == Fragment::Picture) {
            flushText();
            // Only a picture the input holds travels; a name is not a file to send.
            if (!holdsPicture(piece.text))
                return;
            QString copy = copyPicture(piece.text);
            handObjects(piece, 6, copy);
        }
    });
    flushText();
}

void ChatTextEdit::collectWhole(MsgPartCallback fn, void* context)
{
    QString text;
    walkInput(document(), [&](const Fragment& piece) { appendText(text, piece); });
    if (isBlank(text))
        return;
    std::vector<OrvanMsgBlock> blocks = cutByMentions(text, this);
    std::vector<unsigned int> none;
    m_partRanges.emplace_back(0, document()->characterCount() - 1);
    fn(1, &blocks, context, &none);
}

void ChatTextEdit::removeCollectedParts(const std::vector<bool>& taken)
{
    QTextCursor cursor(document());
    cursor.beginEditBlock();
    // From the last: the ranges before stay where they were.
    for (size_t i = std::min(taken.size(), m_partRanges.size()); i-- > 0;) {
        if (!taken[i])
            continue;
        cursor.setPosition(m_partRanges[i].first);
        cursor.setPosition(m_partRanges[i].second, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    cursor.endEditBlock();
    m_partRanges.clear();
}

int ChatTextEdit::getMsgText(QString& text)
{
    if (analyseInput() & OverLimit)
        return 1;
    QString built;
    walkInput(document(), [&](const Fragment& piece) { appendText(built, piece); });
    text = built;
    return 0;
}

unsigned int ChatTextEdit::replyReplyUserId()
{
    unsigned int uid = 0;
    bool found = false;
    walkInput(document(), [&](const Fragment& piece) {
        if (!found && piece.kind == Fragment::Reply && piece.reply) {
            uid = piece.reply->uid;
            found = true;
        }
    });
    return uid;
}

std::map<unsigned int, std::string> ChatTextEdit::collectAtUsers(QTextEdit* editor)
{
    std::map<unsigned int, std::string> users;
    if (!editor)
        return users;
    walkInput(editor->document(), [&](const Fragment& piece) {
        if (piece.kind == Fragment::Mention && piece.mention)
            users.emplace(piece.mention->uid, piece.mention->name.toStdString());
    });
    return users;
}

std::vector<std::string> ChatTextEdit::mentionTexts(QTextEdit* editor)
{
    return collectMentions<std::string>(editor,
                                        [](const TxAtSomeBodyData& m) { return m.text.toStdString(); });
}

std::vector<unsigned int> ChatTextEdit::mentionIds(QTextEdit* editor)
{
    return collectMentions<unsigned int>(editor, [](const TxAtSomeBodyData& m) { return m.uid; });
}
