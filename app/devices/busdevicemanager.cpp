/*
 * Binds FireWire device families from plug-ins and mirrors the devices they report as servers of
 * the device network. start scans the folder, binds the families and takes in their devices; from
 * then on the idle timer polls the families, whose reports come back through devicesChanged. A
 * changed device list reaches updateDevices as a delayed message, which adds entries, has
 * updateServer register or remove servers and moves the audio focus. stop undoes this in the order
 * focus, servers, devices, families, because the device entries hold plain pointers to what the
 * families own.
 */
#include "app/devices/busdevicemanager.h"

#include "app/devices/audiopropertycomponent.h"
#include "app/devices/wdmchmapcomponent.h"
#include "app/programnames.h"
#include "componenttree/model/modeltext.h"
#include "framework/components/application/alert.h"
#include "framework/components/application/commanddispatcher.h"
#include "framework/core/messaging/message.h"
#include "framework/core/text/localstring.h"
#include "platform/base/coreclassinfo.h"
#include "platform/base/gccstringwarnings.h"
#include "platform/qxnet/qxnet.h"
#include "platform/zykgui/commands/commandmsg.h"
#include "platform/zyksystem/iclassfactory.h"
#include "platform/zyksystem/imainloop.h"
#include "platform/zyksystem/iobjecttable.h"
#include "platform/zyksystem/ipluginmanager.h"
#include "platform/zyksystem/isystem.h"
#include "platform/zyksystem/zyksystem.h"

#include <string>

namespace Vantorin::QX
{

using namespace Zyk;

ZYK_DEFINE_CLASS(DeviceFamily, Object)
ZYK_DEFINE_CLASS(BusDeviceManager, Component)

ZYK_BEGIN_LOCAL_STRINGS("QX")
static const LocalString kUpToDate("The attached hardware is already up-to-date.");
ZYK_END_LOCAL_STRINGS

namespace
{

using Dispatcher = CommandDispatcher<BusDeviceManager>;

constexpr Dispatcher::Row kRows[] = {
    {BusDeviceManager::kCategory, BusDeviceManager::kCheckFirmware, &BusDeviceManager::checkFirmware, 0,
     nullptr},
    {nullptr, nullptr, nullptr, 0, nullptr},
};
constexpr Dispatcher kDispatcher(kRows);

// Runs addDefinitions while the program's statics are initialised; the comma expression just gives
// the constant a value to hold.
[[maybe_unused]] const bool rowsDefined = (kDispatcher.addDefinitions(), true);

constexpr int32 kPathBytes = 4096;
constexpr uint32 kInterfaceTypeMask = 0xF;

std::string deploymentSubFolder(const char* name)
{
    char folder[kPathBytes] = {};
    if (GetSystem().getLocation(folder, kPathBytes, ISystem::kDeploymentFolder) != kResultOk)
        return std::string();
    return std::string(folder) + "/" + name;
}

// Where the launcher's view finds the audio properties.
std::string audioPropertiesPath()
{
    return std::string(ProgramNames::kApplicationId) + "/" + BusDeviceManager::kName + "/" +
           AudioPropertyComponent::kName;
}

// The server title: the device's name, and "/" with its version when the device asks for it.
ZYK_BEGIN_GCC12_STRING_BUILDING
std::string serverTitleOf(IDevice& device, const DeviceInfo& info)
{
    std::string title = info.title ? info.title : "";
    // Index 0, or a device that is not indexed, keeps the bare name; a device titled "Mixer" with
    // index 2 becomes "Mixer/2".
    if (info.index > 0 && device.isIndexed())
        title += "/" + std::to_string(info.index);
    return title;
}
ZYK_END_GCC12_STRING_BUILDING

} // namespace

// DeviceFamily

DeviceFamily::DeviceFamily(IUnknown* instance, IDeviceFamilyManager* manager)
    : instance(instance), manager(manager)
{
}

DeviceFamily::~DeviceFamily()
{
    // The family goes before the instance, since it was created through the class info that
    // instance handed out. terminate comes first, while the reference still keeps the family
    // alive.
    if (manager)
    {
        manager->terminate();
        manager->release();
    }
    if (instance)
        GetPlugInManager().releaseInstance(instance);
}

// BusDeviceManager

BusDeviceManager::BusDeviceManager(INetworkManager* network)
    : Component(String(kName)), network(network ? network : QXGetNetworkManager()),
      audioProperties(new AudioPropertyComponent), wdmSetup(new WdmChMapComponent)
{
    addChild(audioProperties);
    addChild(wdmSetup);
    // The launcher's view names its controller by this path; a second manager (a test's)
    // leaves the first one's entry alone.
    published = GetObjectTable().registerObject(static_cast<IObject*>(audioProperties), UIDBytes(),
                                                audioPropertiesPath().c_str(), 0) == kResultOk;
}

BusDeviceManager::~BusDeviceManager()
{
    // stop still uses both child components, so it has to run before the base class destructor. It
    // returns at once when the manager is not started.
    stop();
    if (published)
        GetObjectTable().unregisterObject(static_cast<IObject*>(audioProperties));
}

tresult BusDeviceManager::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(ITimerTask, iid, object)
    return Component::queryInterface(iid, object);
}

DeviceFamily* BusDeviceManager::getFamily(int32 index) const
{
    return index >= 0 && index < countFamilies() ? families[size_t(index)].get() : nullptr;
}

BusDevice* BusDeviceManager::getDevice(int32 index) const
{
    return index >= 0 && index < countDevices() ? devices[size_t(index)].get() : nullptr;
}

void BusDeviceManager::start(const String& folder)
{
    if (started)
        return;
    started = true;
    const std::string path = folder.isEmpty() ? deploymentSubFolder(kFolderName) : folder.toUtf8();
    // A missing folder or one without modules leaves the program without FireWire devices.
    if (!path.empty())
        GetPlugInManager().scanFolder(path.c_str(), kPlugInKind);
    // Goes through all classes the plug-in manager knows, not just those of this folder, so it
    // runs after the scan and also when there was nothing to scan.
    bindFamilies();
    wdmSetup->setPropertyHandler(families.empty() ? nullptr : families.front()->getManager());
    startTimer(0, true);
    updateDevices();
}

void BusDeviceManager::bindFamilies()
{
    IPlugInManager& plugIns = GetPlugInManager();
    // The class ids are collected first, so that creating instances cannot disturb the walk by
    // index. A class with a null id is created under the id of IClassInfoHolder.
    std::vector<UIDBytes> classes;
    for (int32 i = 0; i < plugIns.countClasses(); ++i)
    {
        ClassDesc description;
        if (plugIns.getClassDescription(description, i) && description.category == kFamilyCategory)
            classes.push_back(description.classID.isNull() ? IClassInfoHolder::iid : description.classID);
    }
    for (const UIDBytes& classID : classes)
    {
        void* object = nullptr;
        if (plugIns.createInstance(classID, IClassInfoHolder::iid, &object) != kResultOk || !object)
            continue;
        auto* holder = static_cast<IClassInfoHolder*>(object);
        const Core::Plugins::ClassInfo* info = holder->getClassInfo();
        auto* family = info && info->create
                           ? static_cast<IDeviceFamilyManager*>(info->create(kFamilyManagerCode))
                           : nullptr;
        if (!family)
        {
            plugIns.releaseInstance(holder);
            continue;
        }
        // Hands the family this object as its listener. A nonzero result is a refusal: the family
        // is released without terminate, and then its instance is given back.
        if (family->initialize(this) != 0)
        {
            family->release();
            plugIns.releaseInstance(holder);
            continue;
        }
        // From here the entry owns both the instance and the family, and its destructor gives them
        // back.
        families.push_back(makeShared<DeviceFamily>(holder, family));
    }
}

void BusDeviceManager::stop()
{
    if (!started)
        return;
    started = false;
    // The audio properties keep a plain pointer to an entry of the device list, so it is cleared
    // before that list goes; the reload then empties their lists.
    if (audioProperties->getFocusDevice())
    {
        audioProperties->setFocusDevice(nullptr);
        audioProperties->update(true);
    }
    wdmSetup->setPropertyHandler(nullptr);
    // Every server goes before its device's family does.
    for (const SharedPtr<BusDevice>& entry : devices)
    {
        if (!entry->isRegistered())
            continue;
        if (IEventHandler* handler = entry->getDevice()->getEventHandler())
            network->removeServer(handler);
        entry->getDevice()->setServerId(0);
        entry->setRegistered(false);
    }
    devices.clear();
    // One at a time, in list order: each terminates and releases its family and gives its
    // instance back.
    for (SharedPtr<DeviceFamily>& family : families)
        family = SharedPtr<DeviceFamily>();
    families.clear();
    stopTimer();
}

void BusDeviceManager::onIdleTimer()
{
    // A family may call devicesChanged from within idle. That leaves the family list alone, and a
    // device change is posted as a message, so this loop does not see its list change.
    for (size_t i = 0; i < families.size(); ++i)
        families[i]->getManager()->idle();
}

int32 BusDeviceManager::devicesChanged(IDeviceFamilyManager*, int32 code)
{
    if (!GetMainLoop().isMainThread())
        return kWrongThread;
    // A burst of changes settles before the list follows it.
    if (code & IDeviceFamilyListener::kDevicesChanged)
        (new Message(kUpdateDevices))->post(static_cast<IObserver*>(this), kUpdateDelayMs);
    // The code is a set of bits, tested one by one: 3 posts a device update and also refreshes the
    // audio selections here.
    if (code & IDeviceFamilyListener::kSettingsChanged)
        audioProperties->update(false);
    if (code & IDeviceFamilyListener::kChannelMapChanged)
        wdmSetup->refresh();
    return 0;
}

void BusDeviceManager::notify(ISubject* subject, IMessage& message)
{
    if (isMessage(message, kUpdateDevices))
    {
        // A report that was still on its way when the manager stopped finds no families.
        if (started)
            updateDevices();
        return;
    }
    Component::notify(subject, message);
}

void BusDeviceManager::updateDevices()
{
    // Entries are added here but not removed: a device that goes offline or is no longer listed by
    // its family keeps its entry until stop. Comparing device pointers prevents a second entry.
    for (const SharedPtr<DeviceFamily>& family : families)
    {
        IDeviceFamilyManager* manager = family->getManager();
        const int32 count = manager->countDevices();
        for (int32 i = 0; i < count; ++i)
        {
            IDevice* device = manager->getDevice(i);
            bool listed = false;
            for (const SharedPtr<BusDevice>& entry : devices)
                listed = listed || entry->getDevice() == device;
            if (device && !listed)
                devices.push_back(makeShared<BusDevice>(device));
        }
    }
    BusDevice* candidate = nullptr;
    // The first online entry in list order gets the focus. With A offline and B online it is B;
    // once A is online too, the next update moves it to A.
    for (const SharedPtr<BusDevice>& entry : devices)
    {
        const bool online = entry->getDevice()->isOnline();
        updateServer(*entry, online);
        if (online && !candidate)
            candidate = entry.get();
    }
    // The lists belong to one device, so they are reloaded when the focus moves or is lost, and
    // left as they are otherwise.
    if (audioProperties->getFocusDevice() != candidate)
    {
        audioProperties->setFocusDevice(candidate);
        audioProperties->update(true);
    }
    wdmSetup->refresh();
}

void BusDeviceManager::updateServer(BusDevice& entry, bool online)
{
    if (online == entry.isRegistered())
        return;
    IDevice* device = entry.getDevice();
    IEventHandler* handler = device->getEventHandler();
    if (!handler)
        return;
    if (!online)
    {
        network->removeServer(handler);
        device->setServerId(0);
        entry.setRegistered(false);
        return;
    }
    // Starting values for whatever getInfo leaves unset; a title that stays null becomes an empty
    // string in serverTitleOf.
    DeviceInfo info{nullptr, nullptr, nullptr, kInterfaceFireWire, 0};
    device->getInfo(&info);
    // The descriptor points into this string, so it has to live until addServer has returned.
    const std::string title = serverTitleOf(*device, info);
    ServerDescriptor descriptor;
    descriptor.title = title.c_str();
    descriptor.type = kServerType;
    descriptor.modelClassId = info.modelClassUID;
    descriptor.identifier = info.identifier;
    // Keeps the low four bits: 0x21 becomes 1.
    descriptor.flags = info.flags & kInterfaceTypeMask;
    int32 serverId = 0;
    // A refused registration is tried again at the next update.
    if (network->addServer(&serverId, handler, &descriptor, kServerAnnounced) != kResultOk)
        return;
    device->setServerId(uint32(serverId));
    entry.setRegistered(true);
}

bool BusDeviceManager::checkCommandCategory(const CommandMsg& message)
{
    return message.category == kCategory || Component::checkCommandCategory(message);
}

bool BusDeviceManager::interpretCommand(const CommandMsg& message)
{
    if (kDispatcher.dispatch(*this, message))
        return true;
    return Component::interpretCommand(message);
}

bool BusDeviceManager::checkFirmware(const CommandMsg& message)
{
    if (devices.empty())
        return false;
    // A check-only message just asks whether the command is available, so it gets its answer
    // without the alert.
    if (!message.checkOnly())
        Alert::info(String(kUpToDate.getText()));
    return true;
}

} // namespace Vantorin::QX
