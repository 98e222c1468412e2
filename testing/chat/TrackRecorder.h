#pragma once

#include <QObject>

#include <string>
#include <vector>

class BaseChatBrowser;

namespace ovtest {

// Records a chat view's track events in order, each with the message id of
// the tracked paragraph and the hovered button's id at that moment; answers
// code 8 (context menu) as handled when asked to.
class TrackRecorder : public QObject {
public:
    struct Entry {
        int event = 0;
        std::string msgId; // of the tracked paragraph; empty for none
        int buttonId = 0;  // the hovered button's
    };

    explicit TrackRecorder(BaseChatBrowser& view);

    std::vector<int> codes() const;
    void clear() { entries.clear(); }

    std::vector<Entry> entries;
    bool handleContextMenu = false;

private:
    void onTrackEvent(int event, bool& handled);

    BaseChatBrowser& m_view;
};

} // namespace ovtest
