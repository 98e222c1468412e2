/*
 * Paints a voice clip with a single button and keeps that button in step with the playback that
 * the audio listener reports. playVoiceClip connects the block to the listener before it starts
 * the clip; slotPlay then drops reports whose key is not the block's msgId. The listener's current
 * key decides which clip gets stopped.
 */
#include "client/chat/TxBlockAudioData.h"

#include "client/chat/AudioListener.h"
#include "client/chat/TxBlockKinds.h"
#include "client/framework/CAmr.h"
#include "client/framework/StatusPixmaps.h"

#include <QPainter>
#include <QWidget>

namespace {

const int kClipBackground = 12;
const int kButtonSide = 24;

} // namespace

TxBlockAudioData::TxBlockAudioData(QObject* chatView) : TxObjectData(TxAudioBlock, chatView)
{
    buttons.push_back(std::make_unique<TxAudioButton>(PlayId));
}

TxBlockAudioData::~TxBlockAudioData()
{
    // Another block's clip goes on playing: only a current key equal to this block's msgId leads
    // to a stop.
    const AudioListener* audio = AudioListener::instance(false);
    if (audio && !msgId.empty() && audio->currentKey() == msgId)
        createCAmr()->stop(msgId.c_str());
}

TxAudioButton& TxBlockAudioData::button() const
{
    return static_cast<TxAudioButton&>(*buttons.front());
}

QSizeF TxBlockAudioData::intrinsicSize()
{
    return QSizeF(100, 30);
}

void TxBlockAudioData::drawObject(QPainter* painter, const QRect& r)
{
    painter->drawPixmap(r, getStatusPixmap(kClipBackground));
    // A rectangle 30 px high puts the button (30 - 24) >> 1 = 3 px below its top.
    button().rect = QRect(r.left() + 2, r.top() + ((r.height() - kButtonSide) >> 1), kButtonSide, kButtonSide);
    TxObjectData::drawObject(painter, r);
}

void TxBlockAudioData::slotPlay(const std::string& key, int state, double)
{
    if (key != msgId)
        return;
    // Set, not flipped: a missed report cannot leave the button inverted.
    if (state == 1) {
        played = true;
        button().playing = true;
        button().id = StopId;
    } else if (state == 3) {
        button().playing = false;
        button().id = PlayId;
    } else {
        return;
    }
    if (auto* widget = qobject_cast<QWidget*>(view))
        widget->update();
}

void playVoiceClip(const std::string& roomId, TxBlockAudioData* block)
{
    if (!block)
        return;
    CAmr* library = createCAmr();
    AudioListener* audio = AudioListener::instance(true);
    // played turns true only when a start report arrives, so a second click before that connects
    // again; UniqueConnection keeps the slot from then running twice for one report.
    if (!block->played)
        QObject::connect(audio, &AudioListener::play, block, &TxBlockAudioData::slotPlay,
                         static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::UniqueConnection));
    const std::string playing = audio->currentKey();
    if (!playing.empty())
        library->stop(playing.c_str());
    library->play(roomId.c_str(), block->msgId.c_str());
}

void stopVoiceClip()
{
    const std::string playing = AudioListener::instance(true)->currentKey();
    if (!playing.empty())
        createCAmr()->stop(playing.c_str());
}
