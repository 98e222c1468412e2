#include "core/litework/LwContentHtml.h"

#include "common/util/OHelperString.h"

namespace LwContentHtml {

namespace {

const char kPcMarker[] = "<img src=\"http";
const char kTagMarker[] = "<img src=";

} // namespace

std::string CacheNameOfUrl(const std::string& url)
{
    std::string name = url.substr(0, url.find("?thumbnail_size"));
    const size_t dot = name.find('.');
    if (dot != std::string::npos)
        name = name.substr(dot);
    const size_t slash = name.find('/');
    if (slash != std::string::npos)
        name = name.substr(slash + 1);
    OHelper::ReplaceAll(name, "/", "_");
    return name;
}

std::string FirstImageUrl(const std::string& html, const std::string& from)
{
    std::string url;
    const size_t tag = html.find(kTagMarker);
    if (tag == std::string::npos)
        return url;
    url = html.substr(tag);
    const size_t http = url.find("http");
    if (http != std::string::npos)
        url = url.substr(http);
    const size_t quote = url.find('"');
    if (quote != std::string::npos)
        url = url.substr(0, quote);
    if (from == "Android")
        url = url.substr(0, url.find('?'));
    return url;
}

void RewritePcImages(std::string& html, const ImageSink& sink)
{
    const std::string marker = kPcMarker;
    for (size_t at = html.find(marker); at != std::string::npos; at = html.find(marker)) {
        const std::string after = html.substr(at + marker.size());
        const size_t quote = after.find('"');
        // An address without its closing quote ends the rewriting.
        if (quote == std::string::npos)
            return;
        const std::string url = "http" + after.substr(0, quote);
        html = html.substr(0, at) + "<img src=\"" + sink(url) + after.substr(quote);
    }
}

void RewriteMobileImages(std::string& html, const ImageSink& sink)
{
    const std::string marker = kTagMarker;
    std::string output;
    std::string rest = html;
    for (size_t at = rest.find(marker); at != std::string::npos; at = rest.find(marker)) {
        std::string tag = rest.substr(at);
        // The address is looked for inside this tag only.
        const size_t end = tag.find('>');
        const size_t http = tag.find("http");
        const size_t quote = http == std::string::npos ? std::string::npos : tag.find('"', http);
        if (http == std::string::npos || quote == std::string::npos || (end != std::string::npos && quote > end)) {
            const size_t keep = end == std::string::npos ? tag.size() : end + 1;
            output += rest.substr(0, at) + tag.substr(0, keep);
            rest = tag.substr(keep);
            continue;
        }
        std::string url = tag.substr(http, quote - http);
        url = url.substr(0, url.find('?'));
        output += rest.substr(0, at) + "<img src=\"" + sink(url);
        rest = tag.substr(quote);
    }
    html = output + rest;
}

} // namespace LwContentHtml
