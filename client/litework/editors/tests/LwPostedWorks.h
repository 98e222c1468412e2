#pragma once

// The works that the editors hand to the work-item core, as the core
// announces them ready to post (stored in the outbox, pictures uploaded).
#include "client/app/CoreMetaTypes.h"
#include "client/app/QtOrvanClient.h"
#include "core/litework/LwRecords.h"
#include "testing/TestTime.h"
#include "testing/gui/CoreSignalSpy.h"

#include <QDeadlineTimer>

namespace lwtest {

class PostedWorks {
public:
    PostedWorks() : m_spy(QtOrvanClient::instance(), &QtOrvanClient::LiteWorkSendHasImge) {}

    // The work of that title announced ready (error 0), waiting at most
    // waitMs (a minute).
    bool find(const std::string& title, LWCORE::LW_ARTICLE_DATA& out, int waitMs = 60000)
    {
        QDeadlineTimer deadline(ovtest::scaled(waitMs));
        do {
            for (const QList<QVariant>& args : m_spy) {
                const auto work = args.at(2).value<LWCORE::LW_ARTICLE_DATA>();
                if (args.at(0).toInt() == 0 && work.title == title) {
                    out = work;
                    return true;
                }
            }
            m_spy.wait(200);
        } while (!deadline.hasExpired());
        return false;
    }

private:
    ovtest::CoreSignalSpy m_spy;
};

} // namespace lwtest
