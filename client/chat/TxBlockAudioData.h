#pragma once

#include "client/chat/TxObjectData.h"

#include <QObject>

#include <string>

class TxAudioButton;

// A voice message in a chat view (kind 65): a 100 x 30 clip with one
// play/stop button (id 1 play, id 2 stop while its clip plays). The click
// handler starts and stops clips; the block follows them through the audio
// listener's play signal and stops its clip when it goes away. The
// paragraph owns it. GUI thread.
class TxBlockAudioData : public QObject, public TxObjectData {
    Q_OBJECT
public:
    enum ButtonId { PlayId = 1, StopId = 2 };

    explicit TxBlockAudioData(QObject* view);
    ~TxBlockAudioData() override;

    QSizeF intrinsicSize() override;
    void drawObject(QPainter* painter, const QRect& rect) override;
    TxAudioButton& button() const;

    // A clip of this block has started: the block listens to the listener.
    bool played = false;

public slots:
    void slotPlay(const std::string& msgId, int state, double percent);
};

// What the play and stop buttons do, with the voice library of createCAmr:
// play stops the clip playing and starts the block's; stop stops the clip
// playing.
void playVoiceClip(const std::string& roomId, TxBlockAudioData* block);
void stopVoiceClip();
