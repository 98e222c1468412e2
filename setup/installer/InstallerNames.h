#pragma once

#include <cstdint>

// The installer's fixed names.
namespace installer {

// The package's ProductCode; it names the product's uninstall key too.
constexpr const char* kProductCode = ORVAN_INSTALLER_PRODUCT_CODE;
constexpr const char* kProductName = "Orvan";
constexpr const char* kClientProgram = "Orvan";
constexpr const char* kMutexName = "installer";
// Posted to the main window by the worker: update the progress display
// (wparam 0), and the installation ended (wparam 1 when it succeeded).
constexpr uint32_t kMsgProgress = 1125;
constexpr uint32_t kMsgInstallEnded = 1126;

} // namespace installer
