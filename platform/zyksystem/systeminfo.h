// The system library's ISystem: identity, folders, names. Internal; reached through GetSystem.
#pragma once

#include "platform/base/refcounted.h"
#include "platform/zyksystem/isystem.h"

#include <mutex>
#include <string>

namespace Zyk
{

class SystemInfo final : public Uncounted<ISystem>
{
public:
    // Never destroyed: modules may still ask it while the process ends.
    static SystemInfo& instance();

    tresult setApplicationIdentity(const char* company, const char* title) override;
    tresult getCompanyName(char* buffer, int32 size) override;
    tresult getApplicationTitle(char* buffer, int32 size) override;
    tresult getLocation(char* buffer, int32 size, uint32 folderCode) override;
    tresult getOSName(char* buffer, int32 size) override;
    tresult getComputerName(char* buffer, int32 size) override;

    // The folder of a code; false for an unknown code or when no home folder is known.
    bool getFolder(std::string& path, uint32 folderCode);
    // ZYK_RESOURCE_DIR, else "resources" beside the executable; false when neither is known.
    static bool getResourceFolder(std::string& path);

private:
    std::mutex lock;
    std::string company;
    std::string title;

    std::string identityPath();
};

// Copies text, terminated, into buffer; kResultFailed (and an empty buffer) when it does not fit.
tresult copyText(char* buffer, int32 size, const std::string& text);

} // namespace Zyk
