#pragma once

#include "base/buffer/basic_buffer.h"
#include "base/filesystem/file.h"
#include "base/shared/shared_object.h"
#include "http/sync_requester/http_base_sync_requester.h"
#include "networking/server_options/server_options.h"
#include "sdk/core/errors/ov_error_code.h"
#include "sdk/core/http_tasks/http_uploader.h"
#include "sdk/core/manager/itask.h"

#include <cstdint>
#include <string>

class HTTPUploaderImpl : public HTTPUploader,
                         public kqwf::HTTPBaseSyncRequester,
                         public kqwf::SharedObjectT<ov::ITask, kqwf::std_deleter<ov::ITask>> {
public:
    explicit HTTPUploaderImpl(HTTPTaskEventHandler* handler);

    const char* result() override { return m_result.c_str(); }
    const char* file_path() override { return m_filePath.c_str(); }
    int start(const char* url, const char* file_path, int async) override;
    void set_proxy(const char* host, int port, int type, const char* user, const char* password) override;
    int run() override;

private:
    int fail(int code, const char* message);
    // The file's bytes and the tail after the request head; false (reported)
    // when a write failed or the file gave fewer bytes than its size.
    bool send_body(kqwf::filesystem::file& in, uint64_t size, size_t head_size, const std::string& tail);
    // Reads and reports the server's reply.
    int read_result();
    // Streams up to size bytes of the file; false when a write failed. sent
    // counts the file's bytes sent: fewer than size when the file ended early.
    bool send_file(kqwf::filesystem::file& in, uint64_t size, uint64_t& sent);

    ov_error_code m_error;
    kqwf::ServerOptions m_options;
    std::string m_filePath;
    std::string m_url;
    std::string m_result;
    HTTPTaskEventHandler* m_handler;
};

// A file name made safe for a quoted multipart parameter: CR, LF and the
// quotation mark become %0D, %0A and %22.
std::string escape_multipart_name(const std::string& name);
// The multipart head before the file's bytes, for the boundary "----" + boundary_tail.
std::string multipart_head(const std::string& boundary_tail, const std::string& file_path);
// The extension of the file name (not of its folders), "jpg" when it has none.
std::string upload_image_type(const std::string& file_path);
