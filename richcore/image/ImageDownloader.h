#pragma once

#include "richcore/image/CAsyncHttp.h"

#include <map>
#include <string>

struct ParseSink;

// Downloads remote pictures ("http://host/...jpg" or ".png") into the download
// folder under a new random name, keeping one connection per host. Blocks.
class ImageDownloader : public CAsyncHttp {
public:
    // Both are read at each download and must outlive the downloader.
    ImageDownloader(const std::string& folder, const ParseSink& sink);
    ~ImageDownloader() override;

    // On success localPath names the saved picture and the sink hears it
    // (kind 2); on failure no file is left.
    bool download(const std::string& url, std::string& localPath);

    // File names: this many characters from kNameAlphabet, then the extension.
    static constexpr int kNameLength = 30;
    static const char* const kNameAlphabet;

private:
    bool connectHost(const std::string& host);
    std::FILE* createFile(const std::string& extension, std::string& localPath) const;

    const std::string& m_folder;
    const ParseSink& m_sink;
    std::map<std::string, Handle> m_connections;
};
