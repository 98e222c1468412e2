/*
 * Loads the media library with dlopen at the first call that needs it and forwards sound and clip
 * calls to the interface its entry function returns. The outcome, failure included, is kept in one
 * static, so there is a single attempt and a single log line. Calls that only tear down or reset
 * check g_tried and cause no load.
 */
#include "client/framework/MediaLibrary.h"

#include "core/base/LogWriter.h"

#include <dlfcn.h>

namespace {

std::string& libraryFile()
{
    static std::string file = "libOrvanMedia.so";
    return file;
}

struct Loaded {
    IMediaLibrary* library = nullptr;
    std::string error;
};

// Never unloaded.
Loaded load()
{
    Loaded loaded;
    const std::string& file = libraryFile();
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* reason = dlerror();
        loaded.error = reason ? reason : file + " cannot be loaded";
    } else {
        const auto entry = reinterpret_cast<MediaLibraryEntry>(dlsym(handle, kMediaLibraryEntry));
        loaded.library = entry ? entry(kMediaLibraryVersion) : nullptr;
        if (!loaded.library)
            loaded.error = file + " is of another version";
    }
    if (!loaded.library)
        LogWriter::WriteError("Sounds and voice clips cannot be played: " + loaded.error);
    return loaded;
}

bool g_tried = false;

const Loaded& loadedOnce()
{
    // The flag is set inside the initializer, so it turns true with the first attempt, whether or
    // not that succeeds.
    static const Loaded loaded = (g_tried = true, load());
    return loaded;
}

// The library when it was loaded already; nothing is loaded for it.
IMediaLibrary* loadedLibrary()
{
    return g_tried ? loadedOnce().library : nullptr;
}

} // namespace

void playSound(int kind)
{
    if (IMediaLibrary* library = loadedOnce().library)
        library->playSound(kind);
}

void destroySound()
{
    if (IMediaLibrary* library = loadedLibrary())
        library->destroySound();
}

void setSoundPlayer(ISoundPlayer* player)
{
    if (IMediaLibrary* library = player ? loadedOnce().library : loadedLibrary())
        library->setSoundPlayer(player);
}

std::unique_ptr<IClipPlayer> makeClipPlayer(ClipReport report)
{
    IMediaLibrary* library = loadedOnce().library;
    return library ? library->clipPlayer(std::move(report)) : nullptr;
}

std::string mediaLibraryError()
{
    return loadedOnce().error;
}

void setMediaLibraryFile(const std::string& file)
{
    // load() reads the name once, so a change after the first attempt has no effect.
    libraryFile() = file;
}
