#include "client/app/StartUpdateCheck.h"

#include "client/app/UpdateCheck.h"

#include <QCoreApplication>

StartUpdateCheck::StartUpdateCheck() = default;

StartUpdateCheck::~StartUpdateCheck()
{
    if (m_thread.joinable())
        m_thread.join();
}

void StartUpdateCheck::start()
{
    if (m_started)
        return;
    m_started = true;
    // The object outlives the thread (its destructor joins it); an answer
    // still queued goes with the object.
    m_thread = std::thread([this] {
        const int result = checkForUpdate();
        QMetaObject::invokeMethod(
            this, [this, result] { onAnswer(result); }, Qt::QueuedConnection);
    });
}

bool StartUpdateCheck::waitForAnswer()
{
    start();
    // Not an event loop of its own: once the application is told to exit,
    // such a loop would return at once.
    while (!m_answered)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return m_handedOver;
}

void StartUpdateCheck::onAnswer(int result)
{
    m_answered = true;
    m_handedOver = result != 0 && launchUpdater();
    if (m_handedOver)
        emit handedOverToUpdater();
}
