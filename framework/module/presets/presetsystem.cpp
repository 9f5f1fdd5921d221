#include "framework/module/presets/presetsystem.h"

#include "framework/core/files/filetype.h"
#include "framework/core/objects/kernel.h"
#include "framework/core/text/localstring.h"
#include "framework/module/objects/objectconverter.h"
#include "framework/module/presets/presetfilepromise.h"
#include "framework/module/presets/presetfileregistry.h"
#include "framework/module/presets/presethandler.h"
#include "framework/module/presets/presetmanager.h"
#include "framework/module/presets/presetstore.h"
#include "framework/module/presets/scriptpresetmediator.h"
#include "platform/base/sharedptr.h"
#include "platform/zyksystem/iobjecttable.h"
#include "platform/zyksystem/ipluginmanager.h"
#include "platform/zyksystem/zyksystem.h"

namespace Zyk
{

namespace
{

constexpr int32 kComponentPriority = 100;
constexpr int32 kSystemPriority = 100;
constexpr int32 kSystemTerminatorPriority = 1000;
constexpr int32 kHandlerPriority = 800;
constexpr int32 kMemoryHandlerPriority = 1000;
// Before the manager is made: it reads the store's known keys when it is constructed.
constexpr int32 kStorePriority = 50;

ZYK_BEGIN_LOCAL_STRINGS("FileType")
LocalString kPresetDescription("Preset");
LocalString kCollectionDescription("Preset Collection");
ZYK_END_LOCAL_STRINGS

// Published until the terminator, which runs before the root component lets them go; the
// root's references keep them alive meanwhile. The manager is published from the start, so
// that plug-ins find it before anybody in this module asked for it.
IPresetFileRegistry* publishedRegistry = nullptr;
IPresetManager* publishedManager = nullptr;

// Scripted objects become mediators through the plug-in manager, which every module shares:
// the factory goes again at shut-down, before this module's code can.
SharedPtr<IExtensionFactory> mediatorExtension;
// Current settings dragged where files are expected become preset files, and dragged presets
// copies of theirs.
SharedPtr<IImportFilter> presetDragProvider;

bool startPresetComponent()
{
    mediatorExtension = SharedPtr<IExtensionFactory>::adopt(ScriptPresetMediator::createFactory());
    GetPlugInManager().registerExtension(ScriptPresetMediator::kExtensionName, IPresetMediator::iid,
                                         mediatorExtension.get());
    presetDragProvider = SharedPtr<IImportFilter>::adopt(new PresetDragProvider);
    ObjectConverter::instance().addImportFilter(presetDragProvider.get());
    return true;
}

// The converter goes with the kernel's objects; the provider's reference goes with the module.
void stopPresetComponent()
{
    if (mediatorExtension)
        GetPlugInManager().unregisterExtension(mediatorExtension.get());
    mediatorExtension = {};
    presetDragProvider = {};
}

bool startPresetSystem()
{
    if (!PresetSystem::isMainModule())
        return true;
    publishedManager = &getPresetManager();
    GetObjectTable().registerObject(publishedManager, IPresetManager::iid, PresetManager::kObjectName, 0);
    publishedRegistry = &getPresetFileRegistry();
    GetObjectTable().registerObject(publishedRegistry, IPresetFileRegistry::iid,
                                    PresetSystem::kRegistryObjectName, 0);
    return true;
}

// The object table holds no reference: the entries go before the objects can.
void stopPresetSystem()
{
    if (publishedManager)
        GetObjectTable().unregisterObject(publishedManager);
    publishedManager = nullptr;
    if (publishedRegistry)
        GetObjectTable().unregisterObject(publishedRegistry);
    publishedRegistry = nullptr;
}

bool installPackageHandler()
{
    if (!PresetSystem::isMainModule())
        return true;
    FileType& type = PresetPackageHandler::getPresetFileType();
    type.setDescription(kPresetDescription.getText());
    IPresetFileRegistry& registry = getPresetFileRegistry();
    registry.addHandler(SharedPtr<IPresetFileHandler>(&PresetPackageHandler::instance()).detach(), true);
    registry.addHandler(new PresetLocationListHandler, false);
    return true;
}

bool installCollectionHandler()
{
    if (!PresetSystem::isMainModule())
        return true;
    PresetCollectionHandler::getCollectionFileType().setDescription(kCollectionDescription.getText());
    getPresetFileRegistry().addHandler(
        SharedPtr<IPresetFileHandler>(&PresetCollectionHandler::instance()).detach(), false);
    return true;
}

bool preparePresetStore()
{
    PresetStore::registerRecords(DataStore::instance());
    return true;
}

// Memory presets need no handler object at start-up.
bool installMemoryPresetHandler()
{
    return true;
}

const KernelInitializer componentInitializer(startPresetComponent, kComponentPriority, "PresetComponent");
const KernelTerminator componentTerminator(stopPresetComponent, kComponentPriority);
const KernelInitializer systemInitializer(startPresetSystem, kSystemPriority, "PresetSystem");
const KernelTerminator systemTerminator(stopPresetSystem, kSystemTerminatorPriority);
const KernelInitializer packageInitializer(installPackageHandler, kHandlerPriority, "PresetPackageHandler");
const KernelInitializer collectionInitializer(installCollectionHandler, kHandlerPriority,
                                              "PresetCollectionHandler");
const KernelInitializer storeInitializer(preparePresetStore, kStorePriority, "PresetStore");
const KernelInitializer memoryInitializer(installMemoryPresetHandler, kMemoryHandlerPriority,
                                          "MemoryPresetHandler");

} // namespace

bool PresetSystem::isMainModule()
{
    return Kernel::getModuleReference() == GetMainModuleRef();
}

} // namespace Zyk
