/*
 * Defines the defaulted constructors, copies and destructors of the three exported interfaces out
 * of line, so that this one source file emits them and includers only link to them; the pure
 * virtual methods are left to the implementing classes.
 */
#include "sdk/core/http_tasks/http_downloader.h"
#include "sdk/core/http_tasks/http_uploader.h"

HTTPTaskEventHandler::HTTPTaskEventHandler() = default;
HTTPTaskEventHandler::HTTPTaskEventHandler(const HTTPTaskEventHandler&) = default;
HTTPTaskEventHandler& HTTPTaskEventHandler::operator=(const HTTPTaskEventHandler&) = default;
HTTPTaskEventHandler::~HTTPTaskEventHandler() = default;

HTTPDownloader::HTTPDownloader() = default;
HTTPDownloader::HTTPDownloader(const HTTPDownloader&) = default;
HTTPDownloader& HTTPDownloader::operator=(const HTTPDownloader&) = default;
HTTPDownloader::~HTTPDownloader() = default;

HTTPUploader::HTTPUploader() = default;
HTTPUploader::HTTPUploader(const HTTPUploader&) = default;
HTTPUploader& HTTPUploader::operator=(const HTTPUploader&) = default;
HTTPUploader::~HTTPUploader() = default;
