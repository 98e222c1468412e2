#pragma once

// printf-style lines under a module's own logger name, straight to the SDK
// logging facade; no log switch, no console echo.

void ModuleLogError(const char* logger, const char* format, ...) __attribute__((format(printf, 2, 3)));
void ModuleLogWarn(const char* logger, const char* format, ...) __attribute__((format(printf, 2, 3)));
void ModuleLogInfo(const char* logger, const char* format, ...) __attribute__((format(printf, 2, 3)));
void ModuleLogDebug(const char* logger, const char* format, ...) __attribute__((format(printf, 2, 3)));
