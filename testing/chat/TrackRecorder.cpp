/*
 * Listens to a chat view's trackEvent signal and keeps an entry for each event, reading the
 * tracked paragraph and button from the view while the signal is being delivered, before they can
 * change. The view is the recorder's QObject parent and is held by reference, so it must outlive
 * the recorder's use.
 */
#include "testing/chat/TrackRecorder.h"

#include "client/chat/BaseChatBrowser.h"
#include "client/chat/TxBlockData.h"

namespace ovtest {

TrackRecorder::TrackRecorder(BaseChatBrowser& view) : QObject(&view), m_view(view)
{
    connect(&view, &BaseChatBrowser::trackEvent, this, &TrackRecorder::onTrackEvent);
}

std::vector<int> TrackRecorder::codes() const
{
    std::vector<int> result;
    for (const Entry& entry : entries)
        result.push_back(entry.event);
    return result;
}

void TrackRecorder::onTrackEvent(int event, bool& handled)
{
    Entry entry;
    entry.event = event;
    const auto* data = static_cast<TxBlockData*>(m_view.trackedBlock().userData());
    if (m_view.trackedBlock().isValid() && data)
        entry.msgId = data->msgId;
    entry.buttonId = m_view.trackedButtonId();
    entries.push_back(entry);
    // handled refers to the emitter's variable, so setting it is the answer to the view.
    if (event == 8 && handleContextMenu)
        handled = true;
}

} // namespace ovtest
