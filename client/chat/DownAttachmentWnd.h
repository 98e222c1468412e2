#pragma once

#include "client/app/CoreMetaTypes.h"

#include <QWidget>

#include <vector>

class AttachmentObj;

// The attachments of a received bulletin as a strip of cards, one
// AttachmentObj per file, in the grid of the upload strip. The host adds it to
// its layout and calls updateHeight from its own resizing. GUI thread.
class DownAttachmentWnd : public QWidget {
public:
    explicit DownAttachmentWnd(const std::vector<Orvan::FileInfo>& files);

    // 123 pixels when the files need a second row, else 64.
    void updateHeight();
    const std::vector<AttachmentObj*>& cards() const { return m_cards; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<Orvan::FileInfo> m_files;
    std::vector<AttachmentObj*> m_cards;
};
