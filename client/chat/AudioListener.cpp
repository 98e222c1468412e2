/*
 * Relays playback reports as a Qt signal and remembers the key of the last started clip, under a
 * mutex because reports and readers can be on different threads.
 */
#include "client/chat/AudioListener.h"

#include "client/app/CoreMetaTypes.h"

#include <memory>

namespace {

std::unique_ptr<AudioListener>& theListener()
{
    static std::unique_ptr<AudioListener> listener;
    return listener;
}

} // namespace

AudioListener* AudioListener::instance(bool create)
{
    std::unique_ptr<AudioListener>& listener = theListener();
    if (!listener && create) {
        listener.reset(new AudioListener);
        createCAmr()->setListener(listener.get());
    }
    return listener.get();
}

AudioListener::AudioListener()
{
    // Queued delivery needs the signal's argument types registered before play is first emitted.
    registerCoreMetaTypes();
}

AudioListener::~AudioListener() = default;

std::string AudioListener::currentKey() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_currentKey;
}

void AudioListener::onAudioEvent(const SAUDIO::CSAudioEvent& event)
{
    if (event.state == 1) {
        // The lock ends with this block, before the signal, so a directly connected slot can call
        // currentKey without deadlock and gets the new key.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_currentKey = event.key;
    }
    emit play(event.key, event.state, event.percent);
}
