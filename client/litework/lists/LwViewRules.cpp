/*
 * Decides when a task reminder is due and rewrites picture references in a work's body, using only
 * the values passed in. Reminder times are compared by calendar day through lwDateKey, so the time
 * of day plays no part.
 */
#include "client/litework/lists/LwViewRules.h"

#include "core/litework/LwRecords.h"

#include <QObject>
#include <QRegularExpression>

#include <map>

// The zero padding makes text order equal date order for four-digit years: month 3, day 5 gives
// 0305, which sorts before 1001.
QString lwDateKey(const QDateTime& time)
{
    const QDate date = time.date();
    return QString::number(date.year()) + QStringLiteral("%1%2")
                                              .arg(date.month(), 2, 10, QLatin1Char('0'))
                                              .arg(date.day(), 2, 10, QLatin1Char('0'));
}

QString taskReminderText(const LWCORE::LW_ARTICLE_DATA& task, const QDateTime& now)
{
    if (task.expires == 0 || task.taskstatus != 0)
        return QString();
    const QDateTime due = QDateTime::fromMSecsSinceEpoch(task.expires);
    const QDateTime last = QDateTime::fromMSecsSinceEpoch(task.remindvalue);
    // With the end on the 10th and an advance of 2, the first text is given from the 8th through
    // the 10th and the second from the 11th on, at most once a day.
    const QDateTime from = due.addDays(-task.advance_time);
    const QString today = lwDateKey(now);
    // A remindvalue of 0 falls at the start of the epoch, never on today, so it does not hold back
    // a first reminder.
    if (lwDateKey(last) == today)
        return QString();
    if (lwDateKey(from) <= today && today <= lwDateKey(due))
        return QObject::tr("您有一个任务即将到期");
    if (lwDateKey(due) < today)
        return QObject::tr("您有一个任务已超期");
    return QString();
}

std::string replaceImageIdsByUrls(const std::string& html,
                                  const std::vector<std::pair<std::string, std::string>>& idUrls)
{
    std::map<QString, QString> urls;
    // emplace keeps the first URL when an id is listed twice.
    for (const auto& image : idUrls)
        urls.emplace(QString::fromStdString(image.first), QString::fromStdString(image.second));
    // One pass over the body, whatever the number of pictures.
    static const QRegularExpression reference(QStringLiteral("<img\\sid=\"([^\"]*)\""));
    const QString body = QString::fromStdString(html);
    QString out;
    int done = 0;
    for (QRegularExpressionMatchIterator it = reference.globalMatch(body); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const auto url = urls.find(match.captured(1));
        // An unknown id is left as it stands: done does not move, so the text is copied along with
        // the next piece.
        if (url == urls.end())
            continue;
        // The URL goes in as it is: no back-references taken from it.
        out += body.midRef(done, match.capturedStart() - done) + QStringLiteral("<img src=\"") + url->second +
               QLatin1Char('"');
        // The match ends at the id's closing quote, so the tag's other attributes are copied
        // unchanged with the following text.
        done = match.capturedEnd();
    }
    // Copies the text after the last replacement, or the whole body when nothing was replaced.
    out += body.midRef(done);
    return out.toStdString();
}
