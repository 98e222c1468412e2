/*
 * Finds image addresses in HTML by plain text search, without parsing it, and swaps them for the
 * paths a sink returns. Both rewriters build a second string, copying the text between images
 * unchanged and calling the sink once per rewritten image, in document order. They differ in how
 * strictly a tag must match and in whether the query reaches the sink.
 */
#include "core/litework/LwContentHtml.h"

#include "common/util/OHelperString.h"

#include <algorithm>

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
    // Cutting at the first dot has already passed the slashes of the scheme, so this slash ends
    // the host: "img.host/a/b.jpg" becomes ".host/a/b.jpg", then "a/b.jpg" and at last "a_b.jpg".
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
    // Only entries from "Android" lose their query here; the addresses of other origins keep it.
    if (from == "Android")
        url = url.substr(0, url.find('?'));
    return url;
}

void RewritePcImages(std::string& html, const ImageSink& sink)
{
    static const std::string marker = kPcMarker;
    std::string output;
    size_t done = 0;
    for (size_t at = html.find(marker); at != std::string::npos; at = html.find(marker, done)) {
        // The marker is 14 characters long and ends in "http", so the address starts 10 characters
        // behind the tag's start.
        const size_t url = at + marker.size() - 4; // the address starts with its "http"
        const size_t quote = html.find('"', url);
        // An address without its closing quote ends the rewriting.
        if (quote == std::string::npos)
            break;
        output.append(html, done, at - done);
        output += "<img src=\"" + sink(html.substr(url, quote - url));
        // Copying resumes at the closing quote, so the quote and the tag's other attributes reach
        // the output unchanged.
        done = quote;
    }
    if (done == 0)
        return;
    output.append(html, done, std::string::npos);
    html = std::move(output);
}

void RewriteMobileImages(std::string& html, const ImageSink& sink)
{
    static const std::string marker = kTagMarker;
    std::string output;
    size_t done = 0;
    for (size_t at = html.find(marker); at != std::string::npos; at = html.find(marker, done)) {
        // The address is looked for inside this tag only.
        const size_t end = html.find('>', at);
        // This search may run into a later tag. In a tag with a local source followed by one with
        // an http address, the quote found lies behind the first tag's ">", so the first tag is
        // kept as it is.
        const size_t http = html.find("http", at);
        const size_t quote = http == std::string::npos ? std::string::npos : html.find('"', http);
        if (http == std::string::npos || quote == std::string::npos ||
            (end != std::string::npos && quote > end)) {
            // Copies the tag through its ">", or the whole rest when it is never closed; either
            // way the search moves forward and the loop ends.
            const size_t keep = end == std::string::npos ? html.size() : end + 1;
            output.append(html, done, keep - done);
            done = keep;
            continue;
        }
        std::string url = html.substr(http, quote - http);
        // Without a "?" the find gives npos, and the minimum leaves the address at its full
        // length.
        url.resize(std::min(url.size(), url.find('?')));
        output.append(html, done, at - done);
        output += "<img src=\"" + sink(url);
        done = quote;
    }
    output.append(html, done, std::string::npos);
    html = std::move(output);
}

} // namespace LwContentHtml
