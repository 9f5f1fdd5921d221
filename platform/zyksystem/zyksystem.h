// The system library's entry points. Its services are process-wide; the caller does not
// release what a Get function returns.
#pragma once

#include "platform/base/export.h"
#include "platform/base/uidbytes.h"

namespace Zyk
{

struct IString;
struct ISignalHandler;
struct IMainLoop;
struct IAtomTable;
struct IObjectTable;
struct ILocaleManager;

// Monotonic milliseconds since an arbitrary start; never goes back.
ZYKSYSTEM_API uint64 GetSystemTicks();
// A new random identifier (RFC 4122 version 4). kResultFailed when no randomness is available.
ZYKSYSTEM_API tresult CreateUID(UIDBytes& uid);
// A 32-bit hash of size bytes.
ZYKSYSTEM_API uint32 Hash(uint32 seed, const void* data, int32 size);
// Creates a lock for ISyncPrimitive::iid (one reference for the caller); other IDs give
// kNoInterface and a null object.
ZYKSYSTEM_API tresult CreateSyncPrimitive(const UIDBytes& iid, void** object);
// Creates a lock of a class (kReadWriteLockClass) for IAdvancedLock::iid (one reference for the
// caller); another class gives kClassNotRegistered, another ID kNoInterface, and a null object.
ZYKSYSTEM_API tresult CreateAdvancedLock(const UIDBytes& classID, const UIDBytes& iid, void** object);

ZYKSYSTEM_API ISignalHandler& GetSignalHandler();
ZYKSYSTEM_API IMainLoop& GetMainLoop();
ZYKSYSTEM_API IAtomTable& GetAtomTable();
ZYKSYSTEM_API IObjectTable& GetObjectTable();
// The language, the modules' translation tables and the texts of sizes, durations and dates.
ZYKSYSTEM_API ILocaleManager& GetLocaleManager();

// Writes text to the debug output (standard error), unchanged.
ZYKSYSTEM_API void DebugPrintCString(const char* text);
// Reports a warning of a module (its module reference): keeps the last ones, newest first, for
// tools and tests. It does not print; the caller writes the text to the debug output itself.
ZYKSYSTEM_API void DebugReportWarning(const void* module, IString* text);
ZYKSYSTEM_API int32 DebugCountWarnings();
// The warning at index (0 is the newest) as UTF-8, terminated and cut to size; its module
// goes to module when that is not null. kResultFalse for an index out of range.
ZYKSYSTEM_API tresult DebugGetWarning(int32 index, char* buffer, int32 size, const void** module);
ZYKSYSTEM_API void DebugClearWarnings();
// Ends the process at once with the exit code, without running exit handlers.
[[noreturn]] ZYKSYSTEM_API void DebugExitProcess(int32 code);

struct IFileSystem;
struct IFolderWalk;
struct IFileUtilities;
struct IFileTypeRegistry;
struct ISystem;

// Files, folder walks, file names and file types on URLs (ifilesystem.h, ifileutilities.h,
// ifiletyperegistry.h); the application's identity and the system folders (isystem.h).
ZYKSYSTEM_API IFileSystem& GetFileSystem();
ZYKSYSTEM_API IFileUtilities& GetFileUtilities();
ZYKSYSTEM_API IFileTypeRegistry& GetFileTypeRegistry();
ZYKSYSTEM_API ISystem& GetSystem();
// A new walk that lists folders through fileSystem (one reference for the caller).
ZYKSYSTEM_API IFolderWalk* CreateFolderWalk(IFileSystem& fileSystem);
// Log events to the log file, standard error and sinks (ilogger.h).
struct ILogger;
ZYKSYSTEM_API ILogger& GetLogger();
// The modules' classes by class UID: scanning, listing, creating and unloading (ipluginmanager.h).
struct IPlugInManager;
ZYKSYSTEM_API IPlugInManager& GetPlugInManager();
// The module reference of the main program (the load address of its executable), which a
// module compares with its own to learn whether it is the main module.
ZYKSYSTEM_API const void* GetMainModuleRef();
// The modules' services: started for the host and stopped before the modules go (iservicemanager.h).
struct IServiceManager;
ZYKSYSTEM_API IServiceManager& GetServiceManager();
// Opening URLs, files and help pages outside the program (idesktopservices.h): the desktop
// form until UseHeadlessDesktopServices switches the process to the headless form.
struct ISystemShell;
struct IHelpManager;
ZYKSYSTEM_API ISystemShell& GetSystemShell();
ZYKSYSTEM_API IHelpManager& GetHelpManager();
ZYKSYSTEM_API void UseHeadlessDesktopServices(bool headless);

} // namespace Zyk
