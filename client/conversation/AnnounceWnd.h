#pragma once

#include "client/conversation/BaseChatWnd.h"

#include <QString>

#include <cstdint>
#include <string>

class AnnounceBrowser;

// The bulletin room of one organisation group, read-only: the stream of
// bulletins as cards, no input, tool bar or send button. A click inside a
// bulletin card opens its detail window (titled by the group while the
// organisation model knows it), a click on a publisher's line his card.
// Loading, paging and read marking are the base's. Opened through
// openBulletinChat, one window per room; drops are refused. GUI thread.
class AnnounceWnd : public BaseChatWnd {
    Q_OBJECT
public:
    // name: the group's display name.
    AnnounceWnd(const std::string& roomId, const QString& name);
    ~AnnounceWnd() override;

    uint32_t bulletinGroupId() const { return groupId; }
    AnnounceBrowser* announceBrowser() const;

protected slots:
    void slotBrowserTrackEvent(int event, bool& handled) override;
    void on_btnFlex_clicked();
    void on_btnViewAnnounce_clicked();
    // Only a window with an input hides for a capture: this one never does.
    void slotScreenShotStart() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    uint32_t groupId;
    QString bulletinName;
};
