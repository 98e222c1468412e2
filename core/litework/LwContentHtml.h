#pragma once

#include "core/base/CoreExport.h"

#include <functional>
#include <string>

// Rewriting of the remote images of a work item's HTML into files of the
// account's cache folder.
namespace LwContentHtml {

// Gives the cache path of an image URL, fetching or queueing the image when
// its file is missing.
using ImageSink = std::function<std::string(const std::string& url)>;

// The cache file name of an image URL: the path behind the host with its
// extension, "/" turned into "_"; a thumbnail and the full image share it.
ORVANCORE_API std::string CacheNameOfUrl(const std::string& url);
// The address of the first image of a list entry ("" when there is none).
ORVANCORE_API std::string FirstImageUrl(const std::string& html, const std::string& from);
// HTML written on a PC: every image tag with an http address gets its cache
// path; other tags stay.
ORVANCORE_API void RewritePcImages(std::string& html, const ImageSink& sink);
// HTML written on a phone: every image tag's http address, its query dropped,
// becomes the cache path; a tag without one stays as it is.
ORVANCORE_API void RewriteMobileImages(std::string& html, const ImageSink& sink);

} // namespace LwContentHtml
