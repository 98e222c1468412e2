#pragma once

#include <cstdint>
#include <string>

namespace setup {

// Message kinds, answers and levels of the package installer, as the
// installer's own interface numbers them.
namespace msi {
constexpr uint32_t kMessageError = 0x01000000;    // compared as a whole value
constexpr uint32_t kMessageProgress = 0x0A000000; // text "1: <n> 2: <n> 3: <n> ..."
constexpr uint32_t kMessageFilterAll = 0x7fff;
constexpr int kIdOk = 1;
constexpr int kIdCancel = 2;
constexpr int kUiLevelDefault = 1;
constexpr int kUiLevelNone = 2;
constexpr int kInstallLevelMaximum = 0xFFFF;
constexpr int kInstallStateAbsent = 2;
constexpr unsigned kSuccess = 0;
} // namespace msi

// The platform's package installer: installs a package with a command line
// and removes an installed product, reporting each message to the external
// user-interface handler, whose answer (kIdOk, kIdCancel) it obeys.
class IPackageInstaller {
public:
    // message is UTF-8 text, valid during the call.
    using UiHandler = int (*)(void* context, uint32_t messageType, const char* message);

    virtual ~IPackageInstaller() = default;
    virtual void SetInternalUi(int uiLevel) = 0;
    virtual void SetExternalUi(UiHandler handler, uint32_t messageFilter, void* context) = 0;
    // kSuccess, or the installer's error code.
    virtual unsigned InstallProduct(const std::string& package, const std::string& commandLine) = 0;
    virtual unsigned ConfigureProduct(const std::string& productCode, int installLevel, int installState) = 0;
};

} // namespace setup
