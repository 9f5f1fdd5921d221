/*
 * Feeds a list of wireless networks to a setup page and carries the user's choice back to a
 * delegate. refresh() fills the network vector from the delegate, and the list model then builds
 * one row per entry in the same order, so a row number is also an index into the vector. Picking a
 * row fills the parameters behind the password pop-up; join() reads them back, and both join and
 * cancel end in endJoin(). A timer runs the delayed refresh and ends the joining display. State
 * the page reads as properties is copied into form parameters before each property signal.
 */
#include "Plugins/korviapanel/setup/networksetupmanager.h"

#include "framework/components/application/commanddispatcher.h"
#include "framework/components/gui/itemmodel.h"
#include "framework/core/messaging/message.h"
#include "platform/zykgui/commands/commandmsg.h"
#include "platform/zykgui/themes/visualstyle.h"
#include "platform/zyksystem/imainloop.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/variant.h"

#include <algorithm>
#include <cmath>

namespace Vantorin
{

using namespace Zyk;

ZYK_DEFINE_CLASS(NetworkSetupManager, Component)

namespace
{

constexpr char kJoinCommand[] = "Join";
constexpr char kCancelCommand[] = "Cancel";

using Dispatcher = CommandDispatcher<NetworkSetupManager>;
constexpr Dispatcher::Row kCommandRows[] = {
    {NetworkSetupManager::kCommandCategory, kJoinCommand, &NetworkSetupManager::onJoinCommand, 0, nullptr},
    {NetworkSetupManager::kCommandCategory, kCancelCommand, &NetworkSetupManager::onCancelCommand, 0,
     nullptr},
    {nullptr, nullptr, nullptr, 0, nullptr},
};
constexpr Dispatcher kDispatcher(kCommandRows);

// The comma expression runs addDefinitions() while the module's static objects are set up; the
// variable exists only to hold its result.
[[maybe_unused]] const bool commandsDefined = (kDispatcher.addDefinitions(), true);
constexpr char kHasWifi[] = "hasWifi";
constexpr char kNetworkChanging[] = "networkChanging";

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

// The picture the list style names under that key; null when it names none.
SharedPtr<Image> pictureOf(const ItemDrawInfo& info, const char* key)
{
    return info.style ? info.style->getImage(key, 1.f) : nullptr;
}

// The picture's frame, centred in the cell.
void drawPicture(const ItemDrawInfo& info, const SharedPtr<Image>& image, float opacity, int32 frame = 0)
{
    if (!image)
        return;
    // A picture 16 wide in a cell 40 wide starts 12 from the left edge. One larger than the cell
    // gets a negative offset and hangs over on both sides. The height is that of a single frame,
    // not of the whole strip.
    const int32 width = image->getWidth();
    const int32 height = image->getFrameHeight();
    const int32 left = info.rect.left + (info.rect.getWidth() - width) / 2;
    const int32 top = info.rect.top + (info.rect.getHeight() - height) / 2;
    info.graphics->drawImage(*image, {left, top, left + width, top + height}, opacity, frame);
}

} // namespace

int32 NetworkSetupManager::Wifi::compare(const Object& other) const
{
    const auto* wifi = dynamic_cast<const Wifi*>(&other);
    return wifi ? name.compare(wifi->name) : Object::compare(other);
}

NetworkSetupManager::ListModel::ListModel(NetworkSetupManager& owner) : owner(&owner)
{
    if (IColumnHeaderList* columns = getColumns())
    {
        // The Column values index both this array and kColumnWidths, so a new column needs an
        // entry at the same position in each.
        const char* ids[] = {"margin", "title", "lock", "strength", "common"};
        for (int32 column = kMarginColumn; column <= kCommonColumn; ++column)
            columns->addColumn(kColumnWidths[column], "", ids[column], 0);
    }
}

void NetworkSetupManager::ListModel::rebuild()
{
    // After detach() the owner is null, so the loop adds nothing and the list ends up empty.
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
    // The vector and the rows are both checked because refresh() replaces the vector before
    // rebuild() renews the rows, so for a while their counts may differ.
    return owner && row >= 0 && row < owner->countNetworks() && getItemAt(row) ? owner->getNetworkAt(row)
                                                                               : nullptr;
}

void NetworkSetupManager::ListModel::onSelectionChanged()
{
    // A null owner makes getWifiAt() return null, so the owner needs no check of its own here.
    if (Wifi* wifi = const_cast<ListModel*>(this)->getWifiAt(getFirstSelectedIndex()))
        owner->selectNetwork(*wifi);
}

bool NetworkSetupManager::ListModel::drawCell(const ItemIndex& index, int32 column, const ItemDrawInfo& info)
{
    Wifi* wifi = getWifiAt(index.getRow());
    if (!wifi || !info.graphics)
        return false;
    constexpr float kOpaque = 1.f;
    constexpr float kDimmed = 0.5f;
    switch (column)
    {
    case kNameColumn:
        ItemModelPainter::drawTitle(info, wifi->name, wifi->common);
        break;
    case kLockColumn:
        if (wifi->secured)
            drawPicture(info, pictureOf(info, "wifiLock"), kOpaque);
        break;
    case kStrengthColumn:
        if (SharedPtr<Image> image = pictureOf(info, "wifiStrength"))
            drawPicture(info, image, wifi->common ? kOpaque : kDimmed,
                        strengthFrame(wifi->strength, image->getFrameCount()));
        break;
    case kCommonColumn:
        if (wifi->common)
            drawPicture(info, pictureOf(info, "wifiArrow"), kOpaque);
        break;
    default:
        break;
    }
    return true;
}

int32 NetworkSetupManager::ListModel::strengthFrame(float strength, int32 frameCount)
{
    // Written as a negated comparison so that a NaN strength also gives frame 0.
    if (frameCount <= 0 || !(strength > 0))
        return 0;
    // With 5 frames, 50 percent gives floor(2.5) = 2, and 100 percent gives 5, which is held to
    // the last frame, 4. The limit is applied while the value is still a double, so a huge
    // strength can't overflow the conversion to int32.
    const double frame = std::floor(double(frameCount) * double(strength) / 100.0);
    return frame >= frameCount - 1 ? frameCount - 1 : int32(frame);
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
    formParams.addInteger(0, 1, kHasWifi, 0);
    formParams.addInteger(0, 1, kNetworkChanging, 0);
}

NetworkSetupManager::~NetworkSetupManager()
{
    // The list is shared and may outlive the manager, so it has to drop its pointer back.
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
    // Zero means that no refresh is pending. It is reset before refresh() runs, so a new time set
    // by the delegate during that call is kept.
    if (refreshDue != 0 && time > refreshDue)
    {
        refreshDue = 0;
        refresh();
    }
    // A join started at tick 20000 is shown until the first timer tick after 30000, so the display
    // can last a little longer than kJoinShownMs.
    if (joinStarted != 0 && time > joinStarted + kJoinShownMs)
    {
        joinStarted = 0;
        signalPropertyChanged();
    }
}

// Without a delegate, or when it returns false, the list ends up empty. The rows are rebuilt
// before the signal because "hasWifi" is answered from the list.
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
        // The map is ordered by the bytes of its keys; this sort puts the networks in the order of
        // Wifi::compare() instead, and equal names keep their map order.
        std::stable_sort(networks.begin(), networks.end(),
                         [](const SharedPtr<Wifi>& a, const SharedPtr<Wifi>& b)
                         { return a->compare(*b) < 0; });
    }
    list->rebuild();
    signalPropertyChanged();
}

void NetworkSetupManager::selectNetwork(const Wifi& wifi)
{
    // The name and the need for a password are set before "showPassword", so whatever reacts to
    // the pop-up opening already finds the values of the picked network.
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
    // The delegate gets both texts before endJoin() clears the password. If it refuses or is
    // absent, no message appears and the pop-up closes all the same.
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

IParameter* NetworkSetupManager::findParameter(const CString& name)
{
    // The component's own parameters come first, so one of them would hide a form parameter of the
    // same name.
    IParameter* own = Component::findParameter(name);
    return own ? own : formParams.lookup(name);
}

bool NetworkSetupManager::checkCommandCategory(const CommandMsg& message)
{
    return message.category == kCommandCategory || Component::checkCommandCategory(message);
}

bool NetworkSetupManager::interpretCommand(const CommandMsg& message)
{
    if (message.category != kCommandCategory)
        return Component::interpretCommand(message);
    return kDispatcher.dispatch(*this, message);
}

bool NetworkSetupManager::onJoinCommand(const CommandMsg& message)
{
    // A check-only request asks just whether the command is available, so it is answered with true
    // and changes nothing.
    if (!message.checkOnly())
        join();
    return true;
}

bool NetworkSetupManager::onCancelCommand(const CommandMsg& message)
{
    if (!message.checkOnly())
        endJoin();
    return true;
}

bool NetworkSetupManager::onEditControlEvent(const EditControlEvent& event, const CString& controlName)
{
    // The text is read from the parameter and not from the event, so the edit box must have
    // written it there before this arrives. With an empty password the event is left unhandled.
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
    // Each value is computed by getProperty(), so parameter and property can't disagree when
    // listeners are told. The lookup isn't checked for null: each name in this list must have been
    // added to formParams in the constructor.
    for (const char* name : {kHasWifi, kNetworkChanging})
    {
        Variant value;
        getProperty(value, CString(name));
        formParams.lookup(CString(name))->setValue(value, false);
    }
    signalOn(static_cast<ISubject*>(static_cast<Object*>(this)), "propertyChanged");
}

} // namespace Vantorin
