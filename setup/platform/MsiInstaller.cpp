/*
 * Runs one install or uninstall on the package installer behind m_backend and turns its text
 * messages into a share of progress. Install registers a context that lives on its own stack;
 * while InstallProduct runs, the handler parses each progress text, moves the position in that
 * context and passes the share to the listener. A cancel request travels the other way, as the
 * handler's return value. Both calls detach their handler before they return, so the backend keeps
 * no pointer to a finished context.
 */
#include "setup/platform/MsiInstaller.h"

#include "setup/platform/IPackageInstaller.h"

#include <cstdlib>
#include <cstring>

namespace setup {
namespace {

constexpr size_t kMaxCommandLine = 1024;

int cancelAnswer(const MsiInstaller* installer)
{
    return installer && installer->IsCancelled() ? msi::kIdCancel : msi::kIdOk;
}

// Ticks count down after a reset that turned the direction round.
void moveProgress(MsiProgressContext& progress, int64_t ticks)
{
    progress.position += progress.forward ? ticks : -ticks;
}

} // namespace

// For "1: 2 2: 500" fields[0] becomes 2 and fields[1] 500; "3: " is not found, so the last two
// keep what the caller put there. atoll stops at the first character that is no digit, so a value
// needs no end mark.
void ReadProgressFields(const char* text, int64_t fields[4])
{
    const char* at = text;
    for (int n = 0; n < 4; ++n) {
        const char key[] = {static_cast<char>('1' + n), ':', ' ', '\0'};
        const char* found = std::strstr(at, key);
        if (!found)
            return;
        fields[n] = std::atoll(found + 3);
        at = found + 3;
    }
}

MsiInstaller::MsiInstaller(IPackageInstaller* backend) : m_backend(backend) {}

bool MsiInstaller::Install(const std::string& package, const std::string& targetFolder, bool allUsers,
                           bool showUi)
{
    if (package.empty() || targetFolder.empty() || !m_backend)
        return false;
    // A cancel left over from an earlier run would otherwise stop this one at its first message.
    m_cancel = false;
    m_backend->SetInternalUi(showUi ? msi::kUiLevelDefault : msi::kUiLevelNone);
    MsiProgressContext progress;
    progress.installer = this;
    m_backend->SetExternalUi(&MsiInstallUiHandler, msi::kMessageFilterAll, &progress);
    std::string commandLine = "ACTION=INSTALL REINSTALLMODE=a TARGETDIR=\"" + targetFolder + "\"";
    if (allUsers)
        commandLine += " ALLUSER=1";
    // A longer line would be cut: refuse it rather than install elsewhere.
    bool ok = false;
    if (commandLine.size() <= kMaxCommandLine)
        ok = m_backend->InstallProduct(package, commandLine) == msi::kSuccess;
    // progress ends with this function, so the handler that points to it is removed first, also
    // when the line was refused.
    m_backend->SetExternalUi(nullptr, 0, nullptr);
    return ok;
}

bool MsiInstaller::Uninstall(const std::string& productCode, bool showUi)
{
    if (productCode.empty() || !m_backend)
        return false;
    m_backend->SetInternalUi(showUi ? msi::kUiLevelDefault : msi::kUiLevelNone);
    m_cancel = false;
    m_backend->SetExternalUi(&MsiUninstallUiHandler, msi::kMessageFilterAll, this);
    const bool ok = m_backend->ConfigureProduct(productCode, msi::kInstallLevelMaximum,
                                                msi::kInstallStateAbsent) == msi::kSuccess;
    m_backend->SetExternalUi(nullptr, 0, nullptr);
    return ok;
}

int MsiUninstallUiHandler(void* context, uint32_t messageType, const char*)
{
    // An error message ends the run whatever the cancel flag says, and the context is not needed
    // for that.
    if (messageType == msi::kMessageError)
        return msi::kIdCancel;
    return cancelAnswer(static_cast<MsiInstaller*>(context));
}

int MsiInstallUiHandler(void* context, uint32_t messageType, const char* message)
{
    if (messageType == msi::kMessageError)
        return msi::kIdCancel;
    auto* progress = static_cast<MsiProgressContext*>(context);
    MsiInstaller* installer = progress ? progress->installer : nullptr;
    if (messageType != msi::kMessageProgress)
        return cancelAnswer(installer);
    if (!message || !*message || !installer || !installer->Listener())
        return msi::kIdOk;
    // Zeros stand for fields the text lacks, so a short text reads as a forward reset without a
    // total.
    int64_t fields[4] = {0, 0, 0, 0};
    ReadProgressFields(message, fields);
    switch (fields[0]) {
    // Later totals are ignored, so the share keeps one scale. A backward reset starts at the end:
    // with a total of 1000 the position becomes 1000 and falls from there. A forward reset leaves
    // the position where it was.
    case 0: // reset: the first one with a total sets it
        if (fields[1] != 0 && progress->total == 0)
            progress->total = fields[1];
        progress->started = true;
        progress->forward = fields[2] == 0;
        if (!progress->forward)
            progress->position = progress->total;
        break;
    case 1: // action information: ticks per action data message when field 3 is set
        if (progress->started && fields[2] != 0)
            moveProgress(*progress, fields[1]);
        break;
    case 2: // progress report
        if (progress->started)
            moveProgress(*progress, fields[1]);
        break;
    default:
        break;
    }
    // A position outside the total is kept but not reported, which holds the share between 0.0 and
    // 1.0: 500 of 2000 gives 0.25. The check for 0 also prevents a division by zero.
    if (progress->started && progress->total != 0 && progress->position >= 0 &&
        progress->position <= progress->total)
        installer->Listener()->OnProgress(static_cast<float>(progress->position) /
                                          static_cast<float>(progress->total));
    return cancelAnswer(installer);
}

} // namespace setup
