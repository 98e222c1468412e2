/*
 * Plays one voice clip per call in two stages. The calling thread checks the key and reads the
 * file, then a queued call hands the bytes to the player's own thread, which decodes and plays
 * them. That thread and the player are made by the first clip that reads well and ended by
 * stopPlayer, which must run before the decoder is freed. Reports come back through a callback
 * that looks up the listener each time.
 */
#include "client/framework/CAmr.h"

#include "client/framework/AmrClip.h"
#include "client/framework/MediaLibrary.h"
#include "common/util/FsOperations.h"
#include "core/base/LogWriter.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>

#include <opencore-amrnb/interf_dec.h>
#include <opencore-amrnb/interf_enc.h>

#include <atomic>
#include <memory>

namespace {

// A key names a clip file in the audio folder: no separators, no "..".
bool isClipKey(const std::string& key)
{
    // Only the whole names "." and ".." are refused; "a..b" has no separator and stays a plain
    // file name.
    return !key.empty() && key.find_first_of("/\\") == std::string::npos && key != "." && key != "..";
}

class AmrCodec : public CAmr {
public:
    ~AmrCodec() override
    {
        // Queued clips may still use the decoder, so the player's thread has to end before the
        // handles are freed.
        stopPlayer();
        if (m_encoder)
            Encoder_Interface_exit(m_encoder);
        if (m_decoder)
            Decoder_Interface_exit(m_decoder);
    }

    bool init() override
    {
        // Each handle is made only while it is null, so a repeated call retries just the one that
        // failed.
        if (!m_encoder)
            m_encoder = Encoder_Interface_init(0);
        if (!m_decoder)
            m_decoder = Decoder_Interface_init();
        return ready();
    }

    void setAudioFolder(const char* folder) override
    {
        // Null becomes an empty folder, with which readClip refuses every key.
        m_folder = folder ? folder : "";
        if (!m_folder.empty() && !OHelper::fs::exists(m_folder))
            OHelper::fs::create_directories(m_folder);
    }

    void setListener(SAUDIO::CSAudioListener* listener) override { m_listener = listener; }

    void play(const char*, const char* msgId) override
    {
        // A null id becomes the empty key, which isClipKey refuses. The room id is not used.
        const std::string key = msgId ? msgId : "";
        QByteArray clip;
        // Reading comes first, so a bad key never starts the thread or loads the media library.
        if (!readClip(key, clip))
            return;
        if (!startPlayer()) {
            LogWriter::WriteWarning("Voice clip " + key + " not played: " + mediaLibraryError());
            return;
        }
        // Decoded on the player's thread, which alone uses the decoder.
        IClipPlayer* player = m_player.get();
        void* decoder = m_decoder;
        QMetaObject::invokeMethod(
            player->object(),
            [player, decoder, key, clip] {
                QByteArray pcm;
                if (!AmrClip::decode(decoder, clip, pcm)) {
                    LogWriter::WriteWarning("Voice clip " + key + " not played: the clip cannot be read");
                    return;
                }
                player->playClip(QString::fromStdString(key), pcm);
            },
            Qt::QueuedConnection);
    }

    void stop(const char* key) override
    {
        // Without a thread there is nothing to stop. Otherwise the call joins the same queue as
        // play, so a stop made after a play also arrives after it.
        if (!m_thread || !key)
            return;
        IClipPlayer* player = m_player.get();
        const QString clip = QString::fromStdString(key);
        QMetaObject::invokeMethod(
            player->object(), [player, clip] { player->stopClip(clip); }, Qt::QueuedConnection);
    }

    bool ready() const override { return m_encoder && m_decoder; }
    std::string audioFolder() const override { return m_folder; }

    // Ends the player's thread (when the application goes, before Qt does).
    void stopPlayer()
    {
        // Called by the post routine and again by the destructor; the later call finds no thread
        // and returns.
        if (!m_thread)
            return;
        IClipPlayer* player = m_player.get();
        // Waits until clips queued earlier and the shutdown have run. It must not be called on the
        // player's own thread, where the wait would never end.
        QMetaObject::invokeMethod(
            player->object(), [player] { player->shutdown(); }, Qt::BlockingQueuedConnection);
        m_thread->quit();
        // The player is deleted only after its thread has finished, so no event can still be
        // running in it.
        m_thread->wait();
        m_player.reset();
        m_thread.reset();
    }

private:
    // The clip's bytes, a file of clip size only.
    bool readClip(const std::string& key, QByteArray& clip)
    {
        // The decoder is null until init has succeeded in making it, so a play before that ends
        // here.
        if (!isClipKey(key) || m_folder.empty() || !m_decoder) {
            LogWriter::WriteWarning("Voice clip " + key + " not played: no clip of that name");
            return false;
        }
        QFile file(QString::fromStdString(m_folder + "/" + key + ".amr"));
        // The order matters: open, then the size, then the read and its check for the AMR header.
        // The output is filled even when the header is wrong, so it counts only on true.
        if (!file.open(QIODevice::ReadOnly) || file.size() > AmrClip::kMaxClipBytes ||
            !(clip = file.read(AmrClip::kMaxClipBytes + 1)).startsWith(AmrClip::magic())) {
            LogWriter::WriteWarning("Voice clip " + key + " not played: the clip cannot be read");
            return false;
        }
        return true;
    }

    // The player and its thread, made at the first clip; false when the
    // media library cannot be loaded.
    bool startPlayer()
    {
        if (m_thread)
            return true;
        m_player = makeClipPlayer([this](const std::string& key, int state, double percent) {
            SAUDIO::CSAudioListener* listener = m_listener.load();
            if (!listener)
                return;
            SAUDIO::CSAudioEvent event;
            event.key = key;
            event.state = state;
            event.percent = percent;
            listener->onAudioEvent(event);
        });
        // m_thread is still null here, so the next play tries to make the player again.
        if (!m_player)
            return false;
        m_thread = std::make_unique<QThread>();
        m_thread->setObjectName(QStringLiteral("voice clips"));
        // From here on, calls queued to the player's object run on the new thread instead of the
        // caller's.
        m_player->object()->moveToThread(m_thread.get());
        m_thread->start();
        // Runs when the application object is destroyed, which is earlier than the destructor of
        // the static codec.
        qAddPostRoutine(&stopCodecPlayer);
        return true;
    }

    static void stopCodecPlayer();

    void* m_encoder = nullptr;
    void* m_decoder = nullptr;
    std::string m_folder;
    // Atomic because setListener and a playback report may run on different threads.
    std::atomic<SAUDIO::CSAudioListener*> m_listener{nullptr};
    // The player lives on its own thread; it goes before the thread object.
    std::unique_ptr<QThread> m_thread;
    std::unique_ptr<IClipPlayer> m_player;
};

AmrCodec& codec()
{
    static AmrCodec library;
    return library;
}

void AmrCodec::stopCodecPlayer()
{
    codec().stopPlayer();
}

CAmr* g_library = nullptr;

} // namespace

SAUDIO::CSAudioListener::~CSAudioListener() = default;

void SAUDIO::CSAudioListener::onAudioEvent(const CSAudioEvent&) {}

CAmr::~CAmr() = default;

CAmr* createCAmr()
{
    // While a replacement is set the real codec is not even constructed.
    return g_library ? g_library : &codec();
}

void setCAmr(CAmr* library)
{
    // Only the pointer is kept; the caller still owns the object and must reset this before
    // deleting it.
    g_library = library;
}
