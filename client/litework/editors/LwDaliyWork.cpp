/*
 * Turns a template's JSON text into the script call that fills the log page, and the page's answer
 * back into a work record. initScript quotes the text on its way into the page; makeWork takes the
 * page's result through readAnswer and adds sender, time, recipients and files. The functions keep
 * no state between calls.
 */
#include "client/litework/editors/LwDaliyWork.h"

#include "common/util/OHelperId.h"
#include "common/util/OHelperString.h"
#include "common/util/OHelperTime.h"
#include "core/litework/LwRecords.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace LwDaliyWork {

namespace {

// A JSON string is a script string literal once the two line separators
// that older script engines end a literal at are escaped as well.
QString scriptString(const QString& text)
{
    // The array is only a wrapper for the JSON writer. Cutting its first and last byte drops the
    // brackets, so a"b is written as ["a\"b"] and leaves as "a\"b".
    QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    QString literal = QString::fromUtf8(array.mid(1, array.size() - 2));
    literal.replace(QChar(0x2028), QStringLiteral("\\u2028"));
    literal.replace(QChar(0x2029), QStringLiteral("\\u2029"));
    return literal;
}

} // namespace

QString initScript(const std::string& templateJson)
{
    return QStringLiteral("initFun(%1);").arg(scriptString(QString::fromStdString(templateJson).trimmed()));
}

QString parseScript()
{
    return QStringLiteral("parseHtmL2Json();");
}

PageAnswer readAnswer(const QString& pageResult)
{
    PageAnswer answer;
    const QJsonDocument document = QJsonDocument::fromJson(pageResult.toUtf8());
    if (!document.isObject() || document.object().isEmpty())
        return answer;
    const QJsonObject object = document.object();
    // The type is tested apart from the text, because toString gives an empty string for a missing
    // or non-text value: an empty "html" text is usable, a missing one is not.
    answer.usable = object.value(QStringLiteral("html")).isString();
    answer.content = object.value(QStringLiteral("html")).toString().toStdString();
    OHelper::ReplaceAll(answer.content, "\\\"", "\"");
    answer.title = object.value(QStringLiteral("name")).toString().toStdString();
    answer.summary = object.value(QStringLiteral("summary")).toString().toStdString();
    return answer;
}

LWCORE::LW_ARTICLE_DATA makeWork(const QString& pageResult, const std::map<uint32_t, std::string>& recipients,
                                 uint32_t me, const std::vector<Orvan::FileInfo>& files)
{
    LWCORE::LW_ARTICLE_DATA work;
    work.isread = true;
    work.myworkid = OHelper::NewGuidString();
    work.sendstate = 1;
    work.from = "pc";
    work.type = 2;
    work.ctime = OHelper::GetServerTime();
    work.creatorid = me;
    // usable is not read here: an answer that is no object simply gives a work with empty title,
    // summary and HTML.
    const PageAnswer answer = readAnswer(pageResult);
    work.html = answer.content;
    work.title = answer.title;
    work.summary = answer.summary;
    for (const auto& recipient : recipients) {
        if (recipient.first != me)
            work.sendscope.push_back(recipient.first);
    }
    work.files = files;
    return work;
}

} // namespace LwDaliyWork
