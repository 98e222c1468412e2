#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace setup {

class IPackageInstaller;

// Receives the share of an install done, 0.0 to 1.0.
class IMsiListener {
public:
    virtual ~IMsiListener() = default;
    virtual void OnProgress(float share) = 0;
};

// Installs and removes packages through the platform's package installer,
// forwarding install progress and honouring a cancel request.
class MsiInstaller {
public:
    explicit MsiInstaller(IPackageInstaller* backend = nullptr);

    void SetBackend(IPackageInstaller* backend) { m_backend = backend; }
    void SetListener(IMsiListener* listener) { m_listener = listener; }
    IMsiListener* Listener() const { return m_listener; }

    // Into targetFolder; false when the installer is missing or reports a failure.
    bool Install(const std::string& package, const std::string& targetFolder, bool allUsers, bool showUi);
    bool Uninstall(const std::string& productCode, bool showUi);

    // Set from any thread; read by the handlers on each message.
    void Cancel() { m_cancel = true; }
    void ClearCancel() { m_cancel = false; }
    bool IsCancelled() const { return m_cancel; }

private:
    std::atomic<bool> m_cancel{false};
    IMsiListener* m_listener = nullptr;
    IPackageInstaller* m_backend;
};

// Progress of one install.
struct MsiProgressContext {
    bool started = false;
    bool forward = true;
    int64_t total = 0;
    int64_t position = 0;
    MsiInstaller* installer = nullptr;
};

// Fields "1: " to "4: " of a progress text (each search starts where the
// previous field's text began); the first one missing ends the reading and
// leaves the rest as they were.
void ReadProgressFields(const char* text, int64_t fields[4]);

// External user-interface handlers: the install one takes a MsiProgressContext,
// the uninstall one the MsiInstaller.
int MsiInstallUiHandler(void* context, uint32_t messageType, const char* message);
int MsiUninstallUiHandler(void* context, uint32_t messageType, const char* message);

} // namespace setup
