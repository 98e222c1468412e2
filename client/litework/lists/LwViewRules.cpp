#include "client/litework/lists/LwViewRules.h"

#include "core/litework/LwRecords.h"

#include <QObject>
#include <QRegExp>

QString lwDateKey(const QDateTime& time)
{
    const QDate date = time.date();
    return QString::number(date.year()) + QStringLiteral("%1%2").arg(date.month(), 2, 10, QLatin1Char('0'))
                                               .arg(date.day(), 2, 10, QLatin1Char('0'));
}

QString taskReminderText(const LWCORE::LW_ARTICLE_DATA& task, const QDateTime& now)
{
    if (task.expires == 0 || task.taskstatus != 0)
        return QString();
    const QDateTime due = QDateTime::fromMSecsSinceEpoch(task.expires);
    const QDateTime last = QDateTime::fromMSecsSinceEpoch(task.remindvalue);
    const QDateTime from = due.addDays(-task.advance_time);
    const QString today = lwDateKey(now);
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
    QString body = QString::fromStdString(html);
    for (const auto& image : idUrls) {
        const QRegExp reference(QStringLiteral("<img\\s(id)=\"") + QRegExp::escape(QString::fromStdString(image.first)) +
                                    QLatin1Char('"'),
                                Qt::CaseSensitive, QRegExp::RegExp);
        // The URL goes in as it is: no back-references taken from it.
        const QString source = QStringLiteral("<img src=\"") + QString::fromStdString(image.second) + QLatin1Char('"');
        for (int at = reference.indexIn(body); at >= 0; at = reference.indexIn(body, at + source.size()))
            body.replace(at, reference.matchedLength(), source);
    }
    return body.toStdString();
}
