/*
 * Reads a zip archive held in memory by giving minizip I/O callbacks that work on a private copy
 * of the bytes. Open copies the data, starts the reader and lists the directory; Extract then
 * finds an entry by its archive index and unpacks it. The reader, its byte position and the lists
 * live in one Impl, whose address must stay fixed while the archive is open. Extract moves that
 * shared reader although it is const, so calls on one object must not overlap.
 */
#include "setup/dx/SkinArchive.h"

#include <minizip/unzip.h>

#include <cstring>

namespace {

// The archive's bytes and the reader's position, for minizip's I/O callbacks.
struct MemoryFile {
    std::vector<unsigned char> bytes;
    // Stays between 0 and bytes.size(); memRead and memSeek both rely on this for their
    // subtractions.
    size_t position = 0;
};

voidpf ZCALLBACK memOpen(voidpf opaque, const char*, int mode)
{
    if ((mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ)
        return nullptr;
    static_cast<MemoryFile*>(opaque)->position = 0;
    // The returned pointer is what minizip passes to the other callbacks as the stream.
    return opaque;
}

uLong ZCALLBACK memRead(voidpf, voidpf stream, void* buf, uLong size)
{
    auto* file = static_cast<MemoryFile*>(stream);
    const size_t available = file->bytes.size() - file->position;
    // Reads past the end are shortened: with 10 bytes left, a request for 16 copies 10 and returns
    // 10.
    const size_t n = size < available ? size : available;
    std::memcpy(buf, file->bytes.data() + file->position, n);
    file->position += n;
    return static_cast<uLong>(n);
}

uLong ZCALLBACK memWrite(voidpf, voidpf, const void*, uLong)
{
    return 0;
}

long ZCALLBACK memTell(voidpf, voidpf stream)
{
    return static_cast<long>(static_cast<MemoryFile*>(stream)->position);
}

long ZCALLBACK memSeek(voidpf, voidpf stream, uLong offset, int origin)
{
    auto* file = static_cast<MemoryFile*>(stream);
    size_t base = 0;
    switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET:
        base = 0;
        break;
    case ZLIB_FILEFUNC_SEEK_CUR:
        base = file->position;
        break;
    case ZLIB_FILEFUNC_SEEK_END:
        base = file->bytes.size();
        break;
    default:
        return -1;
    }
    // Comparing with the remaining room avoids an overflow in base + offset. In a 100-byte file at
    // position 40, a relative seek of 70 exceeds the 60 left and fails; seeking exactly to the end
    // is allowed.
    if (offset > file->bytes.size() - base)
        return -1;
    file->position = base + offset;
    return 0;
}

int ZCALLBACK memClose(voidpf, voidpf)
{
    // There is nothing to release, because the Impl owns the bytes.
    return 0;
}

int ZCALLBACK memError(voidpf, voidpf)
{
    return 0;
}

} // namespace

struct SkinArchive::Impl {
    MemoryFile file;
    unzFile zip = nullptr;
    std::vector<Entry> entries;
    // Runs parallel to entries: the same slot describes the same file, so both must be changed
    // together.
    std::vector<unz_file_pos> positions;

    bool ReadDirectory();
};

SkinArchive::SkinArchive() : m_impl(std::make_unique<Impl>()) {}

SkinArchive::~SkinArchive()
{
    Close();
}

// Lists the directory and succeeds only if the walk ends at the regular end of the list. On
// failure the lists may be partly filled, and Open clears them through Close.
bool SkinArchive::Impl::ReadDirectory()
{
    unz_global_info global{};
    if (unzGetGlobalInfo(zip, &global) != UNZ_OK || global.number_entry > kMaxEntries)
        return false;
    if (global.number_entry == 0)
        return true;
    int status = unzGoToFirstFile(zip);
    for (uLong i = 0; status == UNZ_OK; ++i) {
        // Stops a walk that yields more entries than the archive declares.
        if (i >= global.number_entry)
            return false;
        unz_file_info info{};
        char name[kMaxNameLength + 1];
        if (unzGetCurrentFileInfo(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK)
            return false;
        unz_file_pos pos{};
        if (unzGetFilePos(zip, &pos) != UNZ_OK)
            return false;
        // A name longer than the limit is left out rather than cut short.
        if (info.size_filename > 0 && info.size_filename <= kMaxNameLength) {
            Entry entry;
            entry.name.assign(name, info.size_filename);
            // Counts skipped entries as well, so indexes can have gaps: if the second of three
            // names is too long, slots 0 and 1 hold indexes 0 and 2.
            entry.index = static_cast<uint32_t>(i);
            entry.size = info.uncompressed_size;
            entry.directory = entry.name.back() == '/';
            entries.push_back(std::move(entry));
            positions.push_back(pos);
        }
        status = unzGoToNextFile(zip);
    }
    return status == UNZ_END_OF_LIST_OF_FILE;
}

bool SkinArchive::Open(const void* data, size_t size)
{
    Close();
    if (!data || size == 0)
        return false;
    auto* bytes = static_cast<const unsigned char*>(data);
    m_impl->file.bytes.assign(bytes, bytes + size);
    zlib_filefunc_def io{};
    io.zopen_file = memOpen;
    io.zread_file = memRead;
    io.zwrite_file = memWrite;
    io.ztell_file = memTell;
    io.zseek_file = memSeek;
    io.zclose_file = memClose;
    io.zerror_file = memError;
    io.opaque = &m_impl->file;
    // The name is only a label, since memOpen ignores it and uses the opaque pointer.
    m_impl->zip = unzOpen2("skin", &io);
    if (!m_impl->zip || !m_impl->ReadDirectory()) {
        Close();
        return false;
    }
    return true;
}

void SkinArchive::Close()
{
    // The reader is closed while its bytes still exist, and only then are they released.
    if (m_impl->zip)
        unzClose(m_impl->zip);
    m_impl->zip = nullptr;
    m_impl->entries.clear();
    m_impl->positions.clear();
    m_impl->file.bytes.clear();
    m_impl->file.bytes.shrink_to_fit();
}

bool SkinArchive::IsOpen() const
{
    return m_impl->zip != nullptr;
}

const std::vector<SkinArchive::Entry>& SkinArchive::Entries() const
{
    return m_impl->entries;
}

bool SkinArchive::Extract(uint32_t index, std::vector<unsigned char>& out) const
{
    out.clear();
    size_t slot = 0;
    // Searches by index because gaps make it differ from the slot.
    while (slot < m_impl->entries.size() && m_impl->entries[slot].index != index)
        ++slot;
    // The size limit is tested before the output is allocated, so a huge listed size costs no
    // memory.
    if (!m_impl->zip || slot == m_impl->entries.size() || m_impl->entries[slot].size > kMaxEntrySize)
        return false;
    unz_file_pos pos = m_impl->positions[slot];
    if (unzGoToFilePos(m_impl->zip, &pos) != UNZ_OK || unzOpenCurrentFile(m_impl->zip) != UNZ_OK)
        return false;
    const size_t size = static_cast<size_t>(m_impl->entries[slot].size);
    out.resize(size);
    size_t done = 0;
    bool ok = true;
    while (done < size) {
        // One call may return less than asked for, hence the loop. A result of 0 here means the
        // entry ended early, and a negative one is an error.
        const int n = unzReadCurrentFile(m_impl->zip, out.data() + done, static_cast<unsigned>(size - done));
        if (n <= 0) {
            ok = false;
            break;
        }
        done += static_cast<size_t>(n);
    }
    // The entry must end where its listed size says.
    unsigned char extra;
    // Reading one byte more must return 0; this also covers entries listed with size 0, for which
    // the loop does not run.
    if (ok && unzReadCurrentFile(m_impl->zip, &extra, 1) != 0)
        ok = false;
    // Closing checks the checksum once the whole entry was read.
    if (unzCloseCurrentFile(m_impl->zip) != UNZ_OK)
        ok = false;
    // A failed extraction hands back no partial data.
    if (!ok)
        out.clear();
    return ok;
}
