#pragma once

#include "client/app/CoreMetaTypes.h"

#include <QString>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace LWCORE {
struct LW_ARTICLE_DATA;
}

// The daily-log editor's exchange with its template page, without widgets:
// the scripts it runs in the page and the work it builds from the page's
// answer.
namespace LwDaliyWork {

// The call that lays the page out: the template's JSON text (trimmed)
// reaches initFun as one script string, whatever quotes, backslashes or
// line separators it holds.
QString initScript(const std::string& templateJson);
// The call whose result is the page's answer.
QString parseScript();

// What the page's answer gives the work: its name, plain-text summary and
// HTML (attribute quotes written with a backslash in front turned back into
// plain ones). All empty when the answer is not a JSON object or is empty.
// Usable only as an object whose "html" is a text: anything else (no page,
// a script error, a page gone) is no log.
struct PageAnswer {
    std::string title;
    std::string summary;
    std::string content;
    bool usable = false;
};
PageAnswer readAnswer(const QString& pageResult);

// A new daily log of the signed-in user me, sending, read, written on this
// computer now, from the page's answer, sent to the recipients (me left out)
// with the attachments.
LWCORE::LW_ARTICLE_DATA makeWork(const QString& pageResult, const std::map<uint32_t, std::string>& recipients,
                                 uint32_t me, const std::vector<Orvan::FileInfo>& files);

} // namespace LwDaliyWork
