/*
 * Wraps one error value that starts as OV_ERR_OK and is copied and compared by that value alone;
 * errmsg and errstr both get their text from ov_err2str.
 */
#include "sdk/core/errors/ov_error_code.h"

ov_error_code::ov_error_code() : m_value(OV_ERR_OK) {}

ov_error_code::ov_error_code(ov_error_code_detail value) : m_value(value) {}

ov_error_code::ov_error_code(const ov_error_code& other) : m_value(other.m_value) {}

// Returns nothing, so assignments of this type cannot be chained as in a = b = c.
void ov_error_code::operator=(const ov_error_code& other)
{
    m_value = other.m_value;
}

void ov_error_code::operator=(ov_error_code_detail value)
{
    m_value = value;
}

bool ov_error_code::operator==(const ov_error_code& other) const
{
    return m_value == other.m_value;
}

bool ov_error_code::operator==(ov_error_code_detail value) const
{
    return m_value == value;
}

const char* ov_error_code::errmsg() const
{
    return ov_err2str(m_value);
}

const char* ov_error_code::errstr() const
{
    return ov_err2str(m_value);
}

bool ov_error_code::is_none() const
{
    return m_value == OV_ERR_OK;
}

ov_error_code_detail ov_error_code::value() const
{
    return m_value;
}
