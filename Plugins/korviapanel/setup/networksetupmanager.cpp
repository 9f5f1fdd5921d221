#include "Plugins/korviapanel/setup/networksetupmanager.h"

#include "framework/core/messaging/message.h"
#include "platform/zykgui/commands/commandmsg.h"
#include "platform/zyksystem/imainloop.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/variant.h"

#include <algorithm>

namespace Vantorin
{

using namespace Zyk;

ZYK_DEFINE_CLASS(NetworkSetupManager, Component)

namespace
{

constexpr char kJoinCommand[] = "Join";
constexpr char kCancelCommand[] = "Cancel";

int64 now()
{
    return int64(GetMainLoop().getTicks());
}

void signalOn(ISubject* subject, const char* id)
{
    if (!subject)
        return;
    Message message(id);
    subject->signal(message);
}

} // namespace

int32 NetworkSetupManager::Wifi::compare(const Object& other) const
{
    const auto* wifi = dynamic_cast<const Wifi*>(&other);
    return wifi ? name.compare(wifi->name) : Object::compare(other);
}

void NetworkSetupManager::ListModel::rebuild()
{
    removeAll();
    anyCommon = false;
    for (int32 i = 0; owner && i < owner->countNetworks(); ++i)
    {
        Wifi* wifi = owner->getNetworkAt(i);
        auto row = makeShared<ListViewItem>(wifi->name);
        row->setChecked(wifi->common);
        addItem(row.get());
        anyCommon = anyCommon || wifi->common;
    }
    signalOn(static_cast<ISubject*>(static_cast<Object*>(this)), "changed");
}

NetworkSetupManager::Wifi* NetworkSetupManager::ListModel::getWifiAt(int32 row) const
{
    return owner && row >= 0 && row < owner->countNetworks() && getItemAt(row) ? owner->getNetworkAt(row)
                                                                               : nullptr;
}

void NetworkSetupManager::ListModel::onSelectionChanged()
{
    if (Wifi* wifi = const_cast<ListModel*>(this)->getWifiAt(getFirstSelectedIndex()))
        owner->selectNetwork(*wifi);
}

NetworkSetupManager::NetworkSetupManager()
    : Component(String("NetworkSetupManager")), list(makeShared<ListModel>(*this))
{
    ParamList& params = getParams();
    params.addParam("showPassword", kShowPasswordTag)->setValue(Variant(int32(0)), true);
    params.addString("ssid", kSsidTag);
    params.addString("password", kPasswordTag);
    params.addParam("needsPassword", kNeedsPasswordTag);
    params.addString("joinNetworkMessage", kJoinNetworkMessageTag);
    params.addCommand(kCommandCategory, kJoinCommand, "passwordJoin", 0);
    params.addCommand(kCommandCategory, kCancelCommand, "passwordCancel", 0);
    addObject("wifiList", static_cast<IItemModel*>(list.get()));
}

NetworkSetupManager::~NetworkSetupManager()
{
    stopTimer();
    list->detach();
}

tresult NetworkSetupManager::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(IEditControlHost, iid, object)
    return Component::queryInterface(iid, object);
}

NetworkSetupManager::Wifi* NetworkSetupManager::getNetworkAt(int32 index) const
{
    return index >= 0 && index < countNetworks() ? networks[size_t(index)].get() : nullptr;
}

tresult NetworkSetupManager::initialize(IUnknown* context)
{
    startTimer(kTimerPeriodMs, true);
    return Component::initialize(context);
}

tresult NetworkSetupManager::terminate()
{
    stopTimer();
    return Component::terminate();
}

void NetworkSetupManager::onIdleTimer()
{
    const int64 time = now();
    if (refreshDue != 0 && time > refreshDue)
    {
        refreshDue = 0;
        refresh();
    }
    if (joinStarted != 0 && time > joinStarted + kJoinShownMs)
    {
        joinStarted = 0;
        signalPropertyChanged();
    }
}

void NetworkSetupManager::refresh()
{
    networks.clear();
    WifiMap found;
    int32 commonMark = 0;
    if (delegate && delegate->fillNetworks(*this, found, commonMark))
    {
        for (auto& [name, wifi] : found)
        {
            wifi->common = wifi->mark == commonMark;
            networks.push_back(wifi);
        }
        std::stable_sort(networks.begin(), networks.end(),
                         [](const SharedPtr<Wifi>& a, const SharedPtr<Wifi>& b)
                         { return a->compare(*b) < 0; });
    }
    list->rebuild();
    signalPropertyChanged();
}

void NetworkSetupManager::selectNetwork(const Wifi& wifi)
{
    setValue(kSsidTag, Variant(wifi.name), true);
    setValue(kNeedsPasswordTag, Variant(int32(wifi.secured ? 1 : 0)), true);
    setValue(kShowPasswordTag, Variant(int32(1)), true);
    setValue(kPasswordTag, Variant(String()), true);
    if (wifi.secured)
        signalOn(UnknownPtr<ISubject>(getParameterByTag(kPasswordTag)).get(), "requestFocus");
}

void NetworkSetupManager::join()
{
    const String ssid = textOf(kSsidTag);
    if (delegate && delegate->joinNetwork(*this, ssid, textOf(kPasswordTag)))
    {
        String message = String::fromUTF8(kJoinMessage);
        message.append(ssid).append(" ...");
        setValue(kJoinNetworkMessageTag, Variant(message), false);
        joinStarted = now();
        signalPropertyChanged();
    }
    endJoin();
}

void NetworkSetupManager::endJoin()
{
    if (delegate)
        delegate->endJoin(*this);
    // The password has done its work: it must not wait in the parameter for the next reader.
    setValue(kPasswordTag, Variant(String()), true);
    setValue(kShowPasswordTag, Variant(int32(0)), true);
    list->rebuild();
}

bool NetworkSetupManager::getProperty(Variant& value, const CString& name)
{
    if (name == "hasWifi")
        value = Variant(int32(list->isEmpty() ? 0 : 1));
    else if (name == "hasContent")
        value = Variant(int32(1));
    else if (name == "anyCommonWifi")
        value = Variant(int32(list->isAnyCommon() ? 1 : 0));
    else if (name == "networkChanging")
        value = Variant(int32(joinStarted > 0 ? 1 : 0));
    else
        return Component::getProperty(value, name);
    return true;
}

bool NetworkSetupManager::checkCommandCategory(const CommandMsg& message)
{
    return message.category == kCommandCategory || Component::checkCommandCategory(message);
}

bool NetworkSetupManager::interpretCommand(const CommandMsg& message)
{
    if (message.category != kCommandCategory)
        return Component::interpretCommand(message);
    const bool isJoin = message.name == kJoinCommand;
    if (!isJoin && message.name != kCancelCommand)
        return false;
    if (!message.checkOnly())
        isJoin ? join() : endJoin();
    return true;
}

bool NetworkSetupManager::onEditControlEvent(const EditControlEvent& event, const CString& controlName)
{
    if (event.kind != EditControlEvent::kEditDone || controlName != "password" ||
        textOf(kPasswordTag).isEmpty())
        return false;
    join();
    return true;
}

String NetworkSetupManager::textOf(int32 tag)
{
    String text;
    Variant value;
    if (IParameter* parameter = getParameterByTag(tag))
    {
        parameter->getValue(value);
        value.toString(text);
    }
    return text;
}

void NetworkSetupManager::setValue(int32 tag, const Variant& value, bool notify)
{
    if (IParameter* parameter = getParameterByTag(tag))
        parameter->setValue(value, notify);
}

void NetworkSetupManager::signalPropertyChanged()
{
    signalOn(static_cast<ISubject*>(static_cast<Object*>(this)), "propertyChanged");
}

} // namespace Vantorin
