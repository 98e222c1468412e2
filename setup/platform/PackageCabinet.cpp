/*
 * Collects the contents of a package's cabinets in memory, keyed by each file's name in its
 * cabinet. ReadPackageCabinets goes through the Media rows, takes each cabinet from a stream
 * inside the package or from a file in the package's folder, and unpackCabinet copies its files
 * into the shared map. One byte budget runs through all cabinets, so maxBytes limits the copied
 * total, not each cabinet.
 */
#include "setup/platform/PackageCabinet.h"

#include "setup/platform/MsiQuery_p.h"
#include "setup/platform/SetupFiles.h"

#include <gio/gio.h>
#include <libgcab.h>

namespace setup {
namespace {

constexpr size_t kNameLength = 255;

// Unpacks one cabinet's files into memory.
bool unpackCabinet(const std::string& cabinet, std::map<std::string, std::string>& files, size_t& budget)
{
    // The stream reads cabinet's own bytes without a copy, so cabinet must outlive it.
    GInputStream* input = g_memory_input_stream_new_from_data(cabinet.data(), cabinet.size(), nullptr);
    GCabCabinet* cab = gcab_cabinet_new();
    GError* error = nullptr;
    bool ok = gcab_cabinet_load(cab, input, nullptr, &error) &&
              gcab_cabinet_extract(cab, nullptr, nullptr, nullptr, nullptr, nullptr, &error);
    if (ok) {
        GPtrArray* folders = gcab_cabinet_get_folders(cab);
        for (guint i = 0; ok && i < folders->len; ++i) {
            GSList* list = gcab_folder_get_files(static_cast<GCabFolder*>(g_ptr_array_index(folders, i)));
            for (GSList* item = list; ok && item; item = item->next) {
                auto* file = static_cast<GCabFile*>(item->data);
                GBytes* bytes = gcab_file_get_bytes(file);
                gsize size = 0;
                const void* data = bytes ? g_bytes_get_data(bytes, &size) : nullptr;
                // With 100 bytes left, a file of 60 leaves 40 and a following one of 50 fails. A
                // repeated name replaces the earlier content but is charged again.
                ok = bytes && size <= budget;
                if (ok) {
                    budget -= size;
                    files[gcab_file_get_name(file)].assign(static_cast<const char*>(data), size);
                }
            }
            // Frees only the list's cells; the files belong to their folder.
            g_slist_free(list);
        }
    }
    if (error)
        g_error_free(error);
    g_object_unref(cab);
    g_object_unref(input);
    return ok;
}

} // namespace

// packageFolder is joined to the name as it stands, so it must end with "/". On failure files
// keeps what was unpacked before.
bool ReadPackageCabinets(const MsiDatabase& db, const std::string& packageFolder,
                         std::map<std::string, std::string>& files, size_t maxBytes)
{
    MsiQuery media(db, "SELECT `Cabinet` FROM `Media`");
    if (!media.ok())
        return false;
    size_t budget = maxBytes;
    for (MsiRow row = media.fetch(); row.valid(); row = media.fetch()) {
        std::string name;
        // A row without a cabinet has nothing to unpack.
        if (row.isNull(1))
            continue;
        if (!row.getString(1, name, kNameLength) || name.empty())
            return false;
        std::string cabinet;
        // "#data.cab" names the stream "data.cab" in the package. Its packed size must fit the
        // remaining budget but is not taken off it; only unpacked bytes are.
        if (name[0] == '#') {
            MsiQuery stream(db, "SELECT `Data` FROM `_Streams` WHERE `Name` = ?", name.substr(1));
            MsiRow data = stream.fetch();
            if (!data.valid() || !data.getStream(1, cabinet, budget))
                return false;
        } else if (name.find('/') != std::string::npos || name == "." || name == ".." ||
                   !ReadFileText(packageFolder + name, cabinet)) {
            return false;
        }
        if (!unpackCabinet(cabinet, files, budget))
            return false;
    }
    return true;
}

} // namespace setup
