/*
 * Plays a rack mixer for the panels by changing parameters only: no firmware is installed and no
 * network is joined. The update is a small state machine in updateStep and nextStepAt, which
 * paramChanged starts and onIdle drives on. The network lists are filled once in the constructor,
 * and onIdle publishes them when the number of clients has grown. onMessage handles the request to
 * change network and leaves other messages to the base class.
 */
#include "Plugins/korviapanel/rack/kvrackdemo.h"

#include "Plugins/korviapanel/rack/kvnextfirmwareupdatecomponent.h"
#include "Plugins/korviapanel/rack/kvnextmixercomponent.h"
#include "componenttree/wire/messageattributes.h"
#include "platform/base/iparamtypes.h"
#include "platform/zyksystem/imainloop.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/variant.h"

namespace Vantorin::Quillon
{

using namespace Zyk;
using Update = KVNextFirmwareUpdateComponent;

ZYK_DEFINE_CLASS(VelkDemoServerComponent, KVDemoServerComponent)

namespace
{

constexpr char kUpdateComponent[] = "firmwareupdate";
constexpr char kNetworkComponent[] = "network";

// One network, spread over three parallel lists. The strength is text as well, because the lists
// take strings.
struct DemoNetwork
{
    const char* name;
    const char* strength;
    const char* lock;
};
// In no order: the panel sorts them.
constexpr DemoNetwork kDemoNetworks[] = {{"Stage Left", "82", "locked"},
                                         {"FOH Office", "47", "locked"},
                                         {"Backline Guest", "23", "open"},
                                         {"Catering", "64", "no"}};

void appendEntry(IParameter* list, const char* text, int32 index)
{
    // A parameter that offers no IListParam interface gets no entry.
    if (UnknownPtr<IListParam> entries{list})
        entries->appendString(String::fromUTF8(text), index);
}

} // namespace

const DemoModel VelkDemoServerComponent::kModel{"Korvia R32 NX Demo",
                                                "{49B355DA-B611-40A0-9955-EAB6F6DEACC7}", "DraskoMixer"};

VelkDemoServerComponent::VelkDemoServerComponent()
    : KVDemoServerComponent(kModel.title, kModel.panelClassID, kModel.templateName)
{
    // A rack mixer marks its empty preset slots in the file name itself.
    if (KVDemoPresetStore* presets = getPresetStore())
        presets->setEmptySlotName(KVDemoPresetStore::kRackEmptySlot);
    // Comes after the base constructor has been given the template, because it looks for the
    // "network" child and does nothing if there is none.
    listNetworks();
}

void VelkDemoServerComponent::listNetworks()
{
    ObjectNode* node = findChild(String(kNetworkComponent));
    // The static_cast below is valid only for a ConsoloComponent, so the kind is checked first.
    if (!node || !node->isKindOf(QX::ConsoloComponent::kClass))
        return;
    auto& network = *static_cast<QX::ConsoloComponent*>(node);
    int32 index = 0;
    for (const DemoNetwork& wifi : kDemoNetworks)
    {
        // The same index goes to all three lists: entry 1 is "FOH Office" in the first, "47" in
        // the second and "locked" in the third.
        appendEntry(network.findParameter("WIFIlist"), wifi.name, index);
        appendEntry(network.findParameter("WIFIstrengthlist"), wifi.strength, index);
        appendEntry(network.findParameter("WIFIlocklist"), wifi.lock, index);
        ++index;
    }
}

void VelkDemoServerComponent::publishNetworks()
{
    ObjectNode* node = findChild(String(kNetworkComponent));
    if (!node || !node->isKindOf(QX::ConsoloComponent::kClass))
        return;
    auto& network = *static_cast<QX::ConsoloComponent*>(node);
    // What is announced is the list's range, since its entries are the news and not its selected
    // value. A list the template lacks is skipped.
    for (const char* name : {"WIFIlist", "WIFIstrengthlist", "WIFIlocklist"})
        if (IParameter* list = network.findParameter(name))
            broadcastParameter(*list, "rangeChanged");
}

void VelkDemoServerComponent::onMessage(const QX::Packet& packet)
{
    auto message = SharedPtr<QX::MessageAttributes>::adopt(new QX::MessageAttributes(packet));
    // Both the id and the URL must match; the same request for another component goes to the base
    // class unchanged.
    if (CString(message->getId()) != KVNextMixerComponent::kNetworkChangeRequest ||
        message->getUrl() != String(kNetworkComponent))
        return KVDemoServerComponent::onMessage(packet);
    // Only a subscribed panel that addressed this mixer may move it to another network.
    if (!findClient(int32(packet.sourceId)) || int32(packet.destinationId) != getServerId())
        return;
    String ssid;
    String password;
    message->getString(CString("requestNetworkSSID"), ssid);
    message->getString(CString("requestNetworkPw"), password);
    ObjectNode* node = findChild(String(kNetworkComponent));
    // A request without a network name ends here, before anything is written, so the password kept
    // so far survives. An empty password is accepted and stored.
    if (ssid.isEmpty() || !node || !node->isKindOf(QX::ConsoloComponent::kClass))
        return;
    auto& network = *static_cast<QX::ConsoloComponent*>(node);
    // The password is stored before the network becomes active, so whoever reacts to the new
    // network finds it in place.
    if (IParameter* kept = network.findParameter("password"))
        kept->setValue(Variant(password), false);
    if (IParameter* active = network.findParameter("activenetwork"))
        active->setValue(Variant(ssid), false);
}

bool VelkDemoServerComponent::paramChanged(IParameter* parameter)
{
    QX::ConsoloComponent* update = updateComponent();
    // Compared by pointer, so a parameter with the same tag in another component starts nothing.
    // While an update runs, updateStep is above 0 and a further request does not restart it.
    if (update && parameter && parameter == update->getParameterByTag(Update::kDoUpgradeTag) &&
        updateStep == 0)
    {
        Variant value;
        parameter->getValue(value);
        if (value.asInt() != 0)
        {
            updateStep = 1;
            // The first step is taken at once and sets the pace: if it falls at time T, the others
            // are due at T + 500, T + 1000 and T + 1500 ms.
            nextStepAt = GetMainLoop().getTicks();
            takeUpdateStep();
        }
    }
    return KVDemoServerComponent::paramChanged(parameter);
}

void VelkDemoServerComponent::onIdle()
{
    KVDemoServerComponent::onIdle();
    if (countClients() > clientsScannedFor)
        publishNetworks();
    // Stored at each tick, so a departure lowers the mark: going from 2 clients to 1 and later
    // back to 2 publishes the lists again.
    clientsScannedFor = countClients();
    // Takes at most one step per tick, even if several are overdue.
    if (updateStep > 0 && GetMainLoop().getTicks() >= nextStepAt)
        takeUpdateStep();
}

// Looked up afresh at each use; null if the tree has no such child or it is of another kind, which
// callers must check.
QX::ConsoloComponent* VelkDemoServerComponent::updateComponent()
{
    ObjectNode* node = findChild(String(kUpdateComponent));
    return node && node->isKindOf(QX::ConsoloComponent::kClass) ? static_cast<QX::ConsoloComponent*>(node)
                                                                : nullptr;
}

void VelkDemoServerComponent::setUpdateText(int32 tag, const char* text)
{
    if (QX::ConsoloComponent* update = updateComponent())
        if (IParameter* parameter = update->getParameterByTag(tag))
            parameter->setValue(Variant(String::fromUTF8(text)), false);
}

// The mixer's texts are its own: a panel shows them as they come.
void VelkDemoServerComponent::takeUpdateStep()
{
    QX::ConsoloComponent* update = updateComponent();
    if (!update)
    {
        // Without the component there is nothing to report to, so the run ends and isUpdating
        // turns false.
        updateStep = 0;
        return;
    }
    IParameter* progress = update->getParameterByTag(Update::kProgressTag);
    if (updateStep == 1)
    {
        setUpdateText(Update::kTitleTag, kUpdateTitle);
        setUpdateText(Update::kMsg1Tag, "Looking for a firmware image");
        // A failed run leaves text in the second message, which would otherwise show beside the
        // new run's first one.
        setUpdateText(Update::kMsg2Tag, "");
    }
    else if (updateStep < kUpdateSteps)
        setUpdateText(Update::kMsg1Tag, "Installing firmware");
    // Steps 1 to 4 give 0, 1/3, 2/3 and 1; the cast to double keeps the division from being done
    // in integers.
    if (progress)
        progress->setValue(Variant(double(updateStep - 1) / (kUpdateSteps - 1)), false);
    if (updateStep < kUpdateSteps)
    {
        ++updateStep;
        // Counted from the due time and not from the current ticks, so one late tick does not
        // delay the later steps.
        nextStepAt += kUpdateStepMs;
        return;
    }
    // Reached only in step 4, with the progress already at 1 for either outcome. The flag is not
    // reset here, so it holds until setFirmwareUpdateFails changes it.
    if (updateFails)
    {
        setUpdateText(Update::kTitleTag, kUpdateFailedTitle);
        setUpdateText(Update::kMsg1Tag, "No firmware image found");
        setUpdateText(Update::kMsg2Tag, "The mixer keeps its firmware");
    }
    else
    {
        setUpdateText(Update::kMsg1Tag, "Firmware is up to date");
        setUpdateText(Update::kMsg2Tag, "");
    }
    // Back to 0 so that paramChanged accepts a new request; the 0 written to the trigger below
    // does not count as one.
    updateStep = 0;
    if (IParameter* doUpgrade = update->getParameterByTag(Update::kDoUpgradeTag))
        doUpgrade->setValue(Variant(int32(0)), false);
}

} // namespace Vantorin::Quillon
