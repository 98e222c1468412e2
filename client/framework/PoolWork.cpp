/*
 * Carries work to the task pool and its answer back through the GUI thread's event queue. The
 * receiver travels along as a QPointer and is tested just before the answer runs.
 */
#include "client/framework/PoolWork.h"

#include "core/base/ThreadPoolV2.h"
#include "core/base/ThreadTask.h"

#include <QCoreApplication>

#include <utility>

namespace {

class PoolWork : public ThreadTask {
public:
    PoolWork(QObject* receiver, std::function<GuiAnswer()> work)
        : m_receiver(receiver), m_work(std::move(work))
    {}

    bool Run() override
    {
        GuiAnswer answer = m_work();
        // The receiver is only passed on here, not tested: it could be destroyed on the GUI thread
        // right after a test.
        answerOnGuiThread(std::move(m_receiver), std::move(answer));
        return true;
    }
    // Matches the new in runInPool; the task must not be touched afterwards.
    void Release() override { delete this; }

private:
    QPointer<QObject> m_receiver;
    std::function<GuiAnswer()> m_work;
};

} // namespace

void runInPool(QObject* receiver, std::function<GuiAnswer()> work)
{
    ThreadPoolV2::Instance().AddTask(new PoolWork(receiver, std::move(work)));
}

void answerOnGuiThread(QPointer<QObject> receiver, GuiAnswer answer)
{
    if (!answer)
        return;
    // The application outlives every window: the receiver is looked at again
    // on the GUI thread, where it is destroyed.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [receiver = std::move(receiver), answer = std::move(answer)] {
            if (receiver)
                answer();
        },
        Qt::QueuedConnection);
}
