/*
 * Puts a received file's bytes at the path the user asked for and falls back to the held path when
 * a copy fails. placeReceivedCopy tries the cases in order: replace, free path, same bytes already
 * there, stamped name. A replacing copy is built at a partial path first, so the existing file is
 * exchanged only once the copy is complete.
 */
#include "core/filetransfer/ReceivedCopy.h"

#include "common/util/FsOperations.h"
#include "common/util/OHelperTime.h"
#include "sdk/ft/file_transfer.h"

#include <algorithm>
#include <fstream>
#include <vector>

namespace {

// Attempts at a free time-stamped name.
constexpr int kStampAttempts = 10;

bool replaceWithCopy(const std::string& held, const std::string& requested)
{
    const std::string partial = OHelper::fs::partial_path(requested);
    if (OHelper::fs::copy_file(OHelper::fs::path(held), OHelper::fs::path(partial), true) &&
        OHelper::fs::replace_file(OHelper::fs::path(partial), OHelper::fs::path(requested)))
        return true;
    // Reached when either the copy or the exchange failed; the half-made partial must not stay
    // beside the target.
    OHelper::fs::remove(OHelper::fs::path(partial));
    return false;
}

} // namespace

bool sameFileContent(const std::string& a, const std::string& b)
{
    std::ifstream first(a, std::ios::binary);
    std::ifstream second(b, std::ios::binary);
    if (!first || !second)
        return false;
    std::vector<char> one(65536);
    std::vector<char> two(65536);
    for (;;) {
        first.read(one.data(), static_cast<std::streamsize>(one.size()));
        second.read(two.data(), static_cast<std::streamsize>(two.size()));
        // The counts are compared first, so std::equal stays within what two received: 70000 bytes
        // go as 65536, 4464, then 0.
        if (first.gcount() != second.gcount() ||
            !std::equal(one.begin(), one.begin() + first.gcount(), two.begin()))
            return false;
        // A read error also yields zero bytes but no eof, and then counts as different.
        if (first.gcount() == 0)
            return first.eof() && second.eof();
    }
}

std::string placeReceivedCopy(const std::string& held, const std::string& requested, bool replace)
{
    if (replace)
        return replaceWithCopy(held, requested) ? requested : held;
    if (!OHelper::fs::exists(OHelper::fs::path(requested)))
        return OHelper::fs::copy_file(OHelper::fs::path(held), OHelper::fs::path(requested), true) ? requested
                                                                                                   : held;
    if (sameFileContent(held, requested))
        return requested;
    for (int i = 0; i < kStampAttempts; ++i) {
        // Adding i moves the stamp on even when the attempts fall within one millisecond.
        const std::string stamped =
            ov::ft::stamped_path(requested, static_cast<uint64_t>(OHelper::GetTimeMs() + i));
        if (OHelper::fs::copy_file(OHelper::fs::path(held), OHelper::fs::path(stamped), true))
            return stamped;
    }
    return held;
}
