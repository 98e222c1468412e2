#pragma once

#include <QDateTime>
#include <QString>

#include <string>
#include <utility>
#include <vector>

namespace LWCORE {
struct LW_ARTICLE_DATA;
}

// Widget-free rules of the work lists.

// The local calendar date of a time as "yyyyMMdd" text, compared as text.
QString lwDateKey(const QDateTime& time);

// The reminder a task gives at now: "您有一个任务即将到期" from its advance
// days before the end day through the end day, "您有一个任务已超期" after it;
// empty without an end time, once closed, when reminded on now's day
// already, and before the advance days.
QString taskReminderText(const LWCORE::LW_ARTICLE_DATA& task, const QDateTime& now);

// The body of a new work with each uploaded picture's id reference
// (<img id="x"=) made its source (<img src="url"=).
std::string replaceImageIdsByUrls(const std::string& html,
                                  const std::vector<std::pair<std::string, std::string>>& idUrls);
