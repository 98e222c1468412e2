#pragma once

#include "sdk/core/errors/ov_error_code_detail.h"
#include "sdk/core/sdk_export.h"

// The text of an SDK error code; never null, owned by the library.
extern "C" OVSDK_API const char* ov_err2str(int code);

// One SDK error code; 0 means no error.
struct OVSDK_API ov_error_code {
    ov_error_code();
    ov_error_code(ov_error_code_detail value);
    ov_error_code(const ov_error_code& other);
    void operator=(const ov_error_code& other);
    void operator=(ov_error_code_detail value);
    bool operator==(const ov_error_code& other) const;
    bool operator==(ov_error_code_detail value) const;

    const char* errmsg() const;
    const char* errstr() const;
    bool is_none() const;
    ov_error_code_detail value() const;

private:
    ov_error_code_detail m_value;
};
