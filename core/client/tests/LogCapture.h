#pragma once

#include "core/base/LogWriter.h"
#include "testing/StdoutCapture.h"

#include <string>

namespace cmstest {

// Collects the core's log lines through the writer's console echo.
class LogCapture {
public:
    LogCapture()
    {
        LogWriter::Instance().SetLogSwitch(true);
        LogWriter::Instance().SetPrintConsole(true);
    }
    ~LogCapture() { LogWriter::Instance().SetPrintConsole(false); }
    std::string take() { return m_out.take(); }
    std::string peek() { return m_out.peek(); }

private:
    ovtest::StdoutCapture m_out;
};

} // namespace cmstest
