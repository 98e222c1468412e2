#pragma once

#include <QByteArray>
#include <QString>

// A resource pack (Qt's binary resource format) read whole and checked field
// by field before it is mounted at the resource root from the checked bytes,
// so a damaged or inflating pack is refused instead of read by Qt.
class ResourcePack {
public:
    // Packs larger than this are not read.
    static constexpr qint64 kMaxPackBytes = qint64(64) << 20;

    // A pack file read and checked, not yet mounted. Any thread may read one;
    // before the application exists, the file object makes the reading thread
    // Qt's main thread unless the program's own thread has claimed it first.
    struct Checked {
        QByteArray bytes;   // the sound pack; empty otherwise
        QString refusal;    // why a damaged pack is refused; empty when sound or missing
    };
    static Checked read(const QString& path);

    ResourcePack() = default;
    ~ResourcePack();
    ResourcePack(const ResourcePack&) = delete;
    ResourcePack& operator=(const ResourcePack&) = delete;

    // True once mounted. False with refusal left empty when the file is
    // missing or unreadable; with it set when the pack is damaged.
    bool mount(const QString& path, QString* refusal);
    // The same for a pack read before.
    bool mount(Checked pack, QString* refusal);
    bool mounted() const { return m_mounted; }

private:
    QByteArray m_bytes;
    bool m_mounted = false;
};
