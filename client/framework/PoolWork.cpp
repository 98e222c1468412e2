#include "client/framework/PoolWork.h"

#include "core/base/ThreadPoolV2.h"
#include "core/base/ThreadTask.h"

#include <QCoreApplication>
#include <QPointer>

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
        if (!answer)
            return true;
        // The application outlives every window: the receiver is looked at
        // again on the GUI thread, where it is destroyed.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [receiver = std::move(m_receiver), answer = std::move(answer)] {
                if (receiver)
                    answer();
            },
            Qt::QueuedConnection);
        return true;
    }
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
