/*
 * Runs a rack mixer's panel whose strip faders show the main mix or one aux or FX send, as the
 * integer parameter flexSource decides. The panel's own parameter changes arrive in paramChanged,
 * those of the mixer and its channels in notify; both turn them into inspector focus, selections
 * and a propertyChanged signal, while getProperty computes its answers from the current state. The
 * constructor adds the panel's own parameters; initialize later finds the mixer's, starts
 * observing and adds the helper children. Parameters are kept as bare pointers into the component
 * tree, and a missing group or parameter usually shows up as null.
 */
#include "Plugins/korviapanel/rack/kvnextmixercomponent.h"

#include "Plugins/korviapanel/browser/kvnextbrowsercomponent.h"
#include "Plugins/korviapanel/channels/kvchannelcomponent.h"
#include "Plugins/korviapanel/channels/kvchannelkinds.h"
#include "Plugins/korviapanel/mixer/kvpermissionscomponent.h"
#include "Plugins/korviapanel/presets/kvcustompresettarget.h"
#include "Plugins/korviapanel/presets/kvpresetclipboard.h"
#include "Plugins/korviapanel/rack/flexcontrolfollower.h"
#include "Plugins/korviapanel/rack/kvdcagroupmanager.h"
#include "Plugins/korviapanel/rack/kvnextchannelinfo.h"
#include "componenttree/model/channelgroup.h"
#include "componenttree/model/channelinspector.h"
#include "componenttree/wire/messageattributes.h"
#include "framework/core/messaging/message.h"
#include "platform/base/iparamtypes.h"
#include "platform/zykgui/views/controls.h"
#include "platform/zyksystem/imainloop.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/variant.h"

#include <functional>
#include <utility>
#include <vector>

namespace Vantorin::Quillon
{

using namespace Zyk;
using QX::ChannelInspector;

ZYK_DEFINE_CLASS_ABSTRACT(KVNextMixerComponent, KVMixerComponent)

namespace
{

constexpr const char* kRackView = "/KVNextMixerView";
constexpr const char* kRackWorkspace = "KorviaNext";
constexpr const char* kStripsView = "ChannelStrips";

constexpr char kFlexInspector[] = "ChannelInspectorFlex";
constexpr char kDcaGroupInspector[] = "ChannelInspectorDCAGroup";
constexpr char kGroupManagerName[] = "DCAGroupManager";
constexpr char kNetworkSetupName[] = "NetworkSetupManager";
constexpr char kFirmwareUpdateName[] = "firmwareupdate";
constexpr char kMixBusInspector[] = "ChannelInspectorMixBus";
constexpr char kGeqInspector[] = "ChannelInspectorGEQs";
constexpr char kChannelInspector[] = "ChannelInspector";

// The mixer's "network" list: the visible networks, their strength and lock, the one joined.
constexpr int32 kWifiListTag = 0;
constexpr int32 kWifiStrengthListTag = 1;
constexpr int32 kWifiLockListTag = 2;
constexpr int32 kActiveNetworkTag = 5;
constexpr int32 kMuteAllTag = 0; // "allon" of "mutegroup"

// The graphic EQs: 0 serves the main bus, 2 onwards the aux buses, the last the mono bus.
constexpr int32 kMinGeqs = 3;
constexpr int32 kFirstAuxGeq = 2;

// The groups whose channels may be renamed when the mixer allows it.
constexpr const char* kRenamedGroups[] = {"line", "aux", "fxbus", "sub", "main"};
constexpr char kUserNameParam[] = "username";

// One inspector to create, with the groups it covers and an optional link to make once it exists.
// A null linkTarget means no link.
struct InspectorRow
{
    const char* name;
    const char* groups;
    bool focusFollowsSelection;
    const char* linkTarget;   // the inspector given a linked inspector after this one exists
    const char* linkedSource; // the inspector it is linked to
};
// The order matters, because createChannelInspectors makes a row's link as soon as that row's
// inspector exists. The GEQ row links the mix-bus inspector, made one row earlier, to itself; the
// DSP row links two inspectors made in the first and fourth rows. Moving a row above an inspector
// it names would leave the lookup without a target or source.
constexpr InspectorRow kRackInspectors[] = {
    {kFlexInspector, "main,aux,fxbus", false, nullptr, nullptr},
    {kMixBusInspector, "main,aux,fxbus", false, nullptr, nullptr},
    {kGeqInspector, "main,mono,aux", false, kMixBusInspector, kGeqInspector},
    {kChannelInspector, "line,mono,main,aux,fxbus,fxreturn,return,talkback", true, nullptr, nullptr},
    {"ChannelInspectorDSP", "line,mono,main,aux,fxbus", true, kFlexInspector, kChannelInspector},
    {kDcaGroupInspector, "filtergroup,autofiltergroup", true, nullptr, nullptr},
};

// The result is a bare pointer that holds no reference. It serves to compare identities with the
// subject that notify receives, so the parameter must outlive its use.
ISubject* subjectOf(IParameter* parameter)
{
    return UnknownPtr<ISubject>(parameter).get();
}

// A null parameter is allowed: the Variant then stays as constructed and its integer conversion is
// returned.
int32 valueOf(IParameter* parameter)
{
    Variant value;
    if (parameter)
        parameter->getValue(value);
    return value.asInt();
}

// Accepts the null that findChild gives for a missing group, so lookups can be passed in directly.
Component* asComponent(ObjectNode* node)
{
    return node ? unknown_cast<Component>(static_cast<IObjectNode*>(node)) : nullptr;
}

// Links target to source; without source every link of target goes.
void linkInspector(ChannelInspector* target, ChannelInspector* source)
{
    if (!target)
        return;
    if (source)
        target->addLinkedInspector(source);
    else
        target->removeAllLinkedInspectors();
}

// Walks depth first, the view itself before its children. The visitor should not add or remove
// views, since the child count and indexes are read during the walk.
void forEachControl(View& view, const std::function<void(Control&)>& visit)
{
    if (auto* control = dynamic_cast<Control*>(&view))
        visit(*control);
    for (int32 i = 0; i < view.countChildren(); i++)
        forEachControl(*view.getChild(i), visit);
}

} // namespace

KVNextMixerComponent::KVNextMixerComponent(const char* templateName)
    : KVMixerComponent(templateName, kRackView, kRackWorkspace)
{
    // kMainMix is the top of the range, so the sends take the values from kMin up to just below
    // it. The parameter has to exist before fillFlexSourceList reads it further down.
    flexSource = getParams().addInteger(FlexSource::kMin, FlexSource::kMainMix, "flexSource", kFlexSourceTag);
    getParams().addInteger(0, 1, "showExtChannels", kShowExtChannelsTag);
    getParams().addInteger(0, 1, "GEQMainMonoTab", kGeqMainMonoTabTag);
    if (flexSource)
        flexSource->setValue(Variant(FlexSource::kMainMix), false);
    flexSourceList = getParams().addList("flexSourceList", kFlexSourceListTag);
    fillFlexSourceList();
    addRackPages();
    // networkSetup is set only when the child was accepted. Otherwise it stays null, which the
    // other methods test for, and the shared pointer frees the manager.
    auto manager = makeShared<NetworkSetupManager>();
    // The panel takes over the manager's reference.
    if (addChild(manager.get()))
        networkSetup = manager.detach();
}

// The copy's tree is its own: it refers to its own parameters, so that a copy that outlives the
// panel it was made from never reads the other's.
KVNextMixerComponent::KVNextMixerComponent(const KVNextMixerComponent& other)
    : KVMixerComponent(other), flexSource(findParameter("flexSource")),
      flexSourceList(findParameter("flexSourceList"))
{
    findMixerParameters();
    ObjectNode* manager = findChild(String(kNetworkSetupName));
    // The copy looks up the manager in its own tree by name and checks the class before the static
    // cast. It does not become the manager's delegate; only initialize does that.
    networkSetup = manager && manager->isKindOf(NetworkSetupManager::kClass)
                       ? static_cast<NetworkSetupManager*>(manager)
                       : nullptr;
}

KVNextMixerComponent::~KVNextMixerComponent()
{
    // Only a panel whose initialize succeeded has anything to undo; a copy that was never
    // initialized leaves here. The base class is destroyed after this body, so its members are
    // still intact while the observers are removed.
    if (!observing)
        return;
    // Leaves the delegate alone if another object has taken that role since.
    if (networkSetup && networkSetup->getDelegate() == this)
        networkSetup->setDelegate(nullptr);
    observe(wifiList, false);
    observeChannels(false);
    observe(muteAllOn, false);
}

// Adds or removes the panel as observer of every channel's select and link parameter. notify maps
// these back to their channel with channelWithParameter, so a tag observed here needs a branch
// there.
void KVNextMixerComponent::observeChannels(bool on)
{
    for (KVChannelComponent* channel : getChannels())
    {
        observe(channel->getParameterByTag(kSelectTag), on);
        observe(channel->getParameterByTag(kLinkTag), on);
    }
}

// The message names no property, so whoever receives it cannot tell which answer of getProperty
// has changed. The cast goes through Object to pick one definite ISubject base; notify uses the
// same path to recognize the permissions component.
void KVNextMixerComponent::signalPropertyChanged()
{
    Message changed("propertyChanged");
    static_cast<ISubject*>(static_cast<Object*>(this))->signal(changed);
}

// A missing group counts as empty, which lets the loops over groups run zero times without a test
// of their own.
int32 KVNextMixerComponent::countChildrenOf(const char* groupName) const
{
    ObjectNode* group = findChild(String(groupName));
    return group ? group->countChildren() : 0;
}

// Gives null for a missing group or an index out of range. Callers compare the result with a
// channel already known to be non-null, so an absent bus never matches.
Component* KVNextMixerComponent::childOf(const char* groupName, int32 index) const
{
    ObjectNode* group = findChild(String(groupName));
    return group && index >= 0 && index < group->countChildren() ? asComponent(group->getChild(index))
                                                                 : nullptr;
}

Component* KVNextMixerComponent::focusOf(const char* inspectorName) const
{
    ChannelInspector* inspector = findChannelInspector(String(inspectorName));
    return inspector ? inspector->getFocusChannel() : nullptr;
}

// An override changes only the "numAnalogAuxSends" property. The flex source and "numAuxSends"
// keep counting the children of "aux".
int32 KVNextMixerComponent::numAnalogAuxSends() const
{
    return countChildrenOf("aux");
}

int32 KVNextMixerComponent::numAnalogInputs() const
{
    return countChildrenOf("line");
}

std::vector<Component*> KVNextMixerComponent::getStripGroups() const
{
    // Filter groups that the template lacks are left out, so no null entries are added here.
    std::vector<Component*> shown = KVMixerComponent::getStripGroups();
    for (const char* name : {"filtergroup", "autofiltergroup"})
        if (Component* group = asComponent(findChild(String(name))))
            shown.push_back(group);
    return shown;
}

// Built anew at each call, so the send counts follow the current tree rather than the one present
// at construction.
FlexSource KVNextMixerComponent::getFlexSource() const
{
    return {valueOf(flexSource), countChildrenOf("aux"), countChildrenOf("fxbus")};
}

// Only sets the parameter. Refreshing the list and moving the mix-bus inspector belong to
// onFlexSourceChanged, which is reached through paramChanged.
void KVNextMixerComponent::setFlexSource(int32 value)
{
    if (flexSource)
        flexSource->setValue(Variant(value), true);
}

SharedPtr<KVBrowserBaseComponent> KVNextMixerComponent::makeBrowser()
{
    return makeShared<KVNextBrowserComponent>();
}

// Matches by identity and then by position. With 8 EQs, main gets index 0, mono gets 7, and aux 0
// to 4 get 2 to 6; index 1 is given to no bus. With exactly 3, only main and mono have one.
Component* KVNextMixerComponent::findGeqForChannel(const Component* channel) const
{
    const int32 geqs = countChildrenOf("geq");
    if (!channel || geqs < kMinGeqs)
        return nullptr;
    if (channel == childOf("main", 0))
        return childOf("geq", 0);
    if (channel == childOf("mono", 0))
        return childOf("geq", geqs - 1);
    // The bound stops before the last EQ, which the mono bus owns. For 8 EQs i ends at 4, giving
    // index 6.
    for (int32 i = 0; i < geqs - kMinGeqs; i++)
        if (channel == childOf("aux", i))
            return childOf("geq", i + kFirstAuxGeq);
    return nullptr;
}

// Bus and effect are paired by index alone, so both groups must keep the same order. A bus beyond
// the end of "fx" gets null from childOf.
Component* KVNextMixerComponent::findFxForBus(const Component* channel) const
{
    for (int32 i = 0; channel && i < countChildrenOf("fxbus"); i++)
        if (channel == childOf("fxbus", i))
            return childOf("fx", i);
    return nullptr;
}

void KVNextMixerComponent::createChannelInspectors()
{
    for (const InspectorRow& row : kRackInspectors)
    {
        createChannelInspector(row.name, row.groups, row.focusFollowsSelection);
        // Both ends are looked up by name at this moment. If the source is not found,
        // linkInspector removes every link of the target instead of adding one.
        if (row.linkTarget)
            linkInspector(findChannelInspector(String(row.linkTarget)),
                          findChannelInspector(String(row.linkedSource)));
    }
}

// Used by initialize and by the copy constructor, each time on the panel's own tree. Without the
// "network" or "mutegroup" child the matching pointers stay as they were, which is null on first
// use.
void KVNextMixerComponent::findMixerParameters()
{
    if (auto* network = asComponent(findChild(String("network"))))
    {
        wifiList = network->getParameterByTag(kWifiListTag);
        wifiStrengthList = network->getParameterByTag(kWifiStrengthListTag);
        wifiLockList = network->getParameterByTag(kWifiLockListTag);
        activeNetwork = network->getParameterByTag(kActiveNetworkTag);
    }
    if (auto* muteGroup = asComponent(findChild(String("mutegroup"))))
        muteAllOn = muteGroup->getParameterByTag(kMuteAllTag);
}

void KVNextMixerComponent::selectFirstChannel()
{
    if (getChannels().empty())
        return;
    if (IParameter* select = getChannels().front()->getParameterByTag(kSelectTag))
        select->setValue(Variant(int32(1)), true);
}

tresult KVNextMixerComponent::initialize(IUnknown* context)
{
    const tresult result = KVMixerComponent::initialize(context);
    if (result != kResultOk)
        return result;
    // Set only after the base class succeeded, so the destructor undoes the observing below and
    // skips it when initialization failed.
    observing = true;
    findMixerParameters();
    for (IParameter* parameter : {wifiList, activeNetwork})
        if (parameter)
            parameter->setState(IParameter::kNotifyController, true);
    observe(wifiList, true);
    // This and the two creators below look up inspectors by name while they run, so the inspectors
    // have to exist by now.
    createClipboards();
    if (networkSetup)
        networkSetup->setDelegate(this);
    // Observing starts before the first channel is selected, so that this first selection can
    // reach notify and applySelectionRule like a later one.
    observeChannels(true);
    observe(muteAllOn, true);
    selectFirstChannel();
    createGroupManager();
    createChannelInfo();
    return result;
}

void KVNextMixerComponent::createClipboards()
{
    // The channel clipboard stands for all four: if it is present, none is created again.
    if (findChild(String("ChannelClipboardNext")))
        return;
    // Three of the four clipboards work on this inspector and so act on the bus whose mix is
    // shown. Only the channel clipboard uses the channel inspector.
    ChannelInspector* mixBus = findChannelInspector(String(kMixBusInspector));
    auto flex = makeShared<KVPresetClipboard>(String("FlexChannelClipboard"), mixBus);
    flex->setMediatorName(String(KVAuxPresetTarget::kName));
    // The channel's clipboard first: Command+C and Command+V ask the clipboards in this order,
    // and the user means the channel the panel shows rather than a bus's mix, EQ or effect.
    SharedPtr<Component> clipboards[] = {
        makeShared<KVPresetClipboard>(String("ChannelClipboardNext"),
                                      findChannelInspector(String(kChannelInspector))),
        flex, makeShared<KVGEQPresetClipboard>(String("GEQClipboard"), mixBus, this),
        makeShared<KVFXPresetClipboard>(String("FXClipboard"), mixBus, this)};
    // The panel takes over each clipboard's reference.
    for (SharedPtr<Component>& clipboard : clipboards)
        if (addChild(clipboard.get()))
            clipboard.detach();
}

void KVNextMixerComponent::createGroupManager()
{
    if (findChild(String(kGroupManagerName)))
        return;
    const auto group = [&](const char* name)
    { return unknown_cast<Component>(static_cast<IObjectNode*>(findChild(String(name)))); };
    auto manager = makeShared<KVDCAGroupManager>(group("filtergroup"), group("autofiltergroup"),
                                                 findChannelInspector(String(kDcaGroupInspector)));
    // The panel takes over the manager's reference.
    if (addChild(manager.get()))
        manager.detach();
}

void KVNextMixerComponent::createChannelInfo()
{
    // One test guards both the child and the object registered under the same name below.
    if (findChild(String(KVNextChannelInfo::kName)))
        return;
    auto info = makeShared<KVNextChannelInfo>(findChannelInspector(String(kChannelInspector)));
    // The editor's info page reaches it by name; the panel takes over its reference.
    addObject(CString(KVNextChannelInfo::kName), static_cast<IController*>(info.get()));
    if (addChild(info.get()))
        info.detach();
}

void KVNextMixerComponent::applyPermissions(const PermissionRecord& record)
{
    // Enables or disables the name parameter of each channel in these groups to match the record.
    // Groups outside the list, such as "fxreturn" or "return", are not touched here.
    for (const char* groupName : kRenamedGroups)
        setChannelParamEnabled(
            unknown_cast<QX::ChannelGroupComponent>(static_cast<IObjectNode*>(findChild(String(groupName)))),
            CString(kUserNameParam), record.mayRenameChannels());
    KVMixerComponent::applyPermissions(record);
}

bool KVNextMixerComponent::paramChanged(IParameter* parameter)
{
    // The null test comes first because flexSource and flexSourceList may themselves be null, and
    // a null parameter would then compare equal. Whichever branch runs, the base class still gets
    // the change.
    if (parameter && parameter == flexSource)
        onFlexSourceChanged();
    else if (parameter && parameter == flexSourceList)
        onFlexSourceChosen();
    else if (parameter && parameter == getParameterByTag(kGeqMainMonoTabTag))
        onGeqTabChanged();
    return KVMixerComponent::paramChanged(parameter);
}

void KVNextMixerComponent::fillFlexSourceList()
{
    UnknownPtr<IListParam> list{flexSourceList};
    if (!list)
        return;
    list->removeAll();
    // A working copy that keeps the send counts. Only its value changes from entry to entry, and
    // mixName is asked for the text of each.
    FlexSource mix = getFlexSource();
    const int32 sends = mix.auxSends + mix.fxSends;
    mix.value = FlexSource::kMainMix;
    list->appendValue(Variant(mix.value), String(mix.mixName().str()), -1);
    // Aux and FX sends share one run of values: with 6 aux and 4 FX sends the last is 10. The
    // second condition keeps a large template from reaching kMainMix, which is already the first
    // entry.
    for (int32 value = FlexSource::kMin; value <= sends && value < FlexSource::kMainMix; ++value)
    {
        mix.value = value;
        list->appendValue(Variant(value), String(mix.mixName().str()), -1);
    }
    // The list only catches up with flexSource here, so the selection is made with the flag false
    // and not as a user's choice.
    list->selectValue(Variant(getFlexSource().mixValue()), false);
}

// paramChanged has no branch for this parameter, so a change of page gets only the base class's
// handling.
void KVNextMixerComponent::addRackPages()
{
    UnknownPtr<IListParam> pages{getParams().addList("rackPage", kRackPageTag)};
    if (!pages)
        return;
    pages->appendValue(Variant(int32(kStripsPage)), String("Mixer"), -1);
    pages->appendValue(Variant(int32(kWifiPage)), String("Wi-Fi"), -1);
    pages->appendValue(Variant(int32(kFirmwarePage)), String("Firmware"), -1);
    pages->selectValue(Variant(int32(kStripsPage)), false);
}

void KVNextMixerComponent::onFlexSourceChosen()
{
    UnknownPtr<IListParam> list{flexSourceList};
    Variant chosen;
    if (list)
        list->getSelectedValue(chosen);
    // The list and flexSource set each other. This comparison ends the circle once both hold the
    // same value.
    if (chosen.asInt() != valueOf(flexSource))
        setFlexSource(chosen.asInt());
}

void KVNextMixerComponent::onFlexSourceChanged()
{
    if (UnknownPtr<IListParam> list{flexSourceList})
        list->selectValue(Variant(getFlexSource().mixValue()), false);
    // The inspector is moved through its "focusChannel" parameter, which takes the position
    // mixBusIndex computes and not the flex source's own value.
    if (ChannelInspector* inspector = findChannelInspector(String(kMixBusInspector)))
        if (IParameter* focus = inspector->findParameter("focusChannel"))
            focus->setValue(Variant(getFlexSource().mixBusIndex()), true);
    // Comes last because "chanStripFader" depends on the flex source, and "hasGEQ" and "GEQAssign"
    // on the mix-bus focus moved just above.
    signalPropertyChanged();
}

// Tab 0 focuses the main bus, any other value the mono bus. If the template lacks that bus, the
// focus stays where it is.
void KVNextMixerComponent::onGeqTabChanged()
{
    ChannelInspector* inspector = findChannelInspector(String(kGeqInspector));
    auto* bus = unknown_cast<QX::ChannelComponent>(static_cast<IObjectNode*>(
        childOf(valueOf(getParameterByTag(kGeqMainMonoTabTag)) != 0 ? "mono" : "main", 0)));
    if (inspector && bus)
        inspector->setFocusChannel(bus);
}

// Searches every channel in order and returns the first match. notify passes a non-null subject,
// so this is not meant for a null one.
KVChannelComponent* KVNextMixerComponent::channelWithParameter(ISubject* subject, int32 tag) const
{
    for (KVChannelComponent* channel : getChannels())
        if (subjectOf(channel->getParameterByTag(tag)) == subject)
            return channel;
    return nullptr;
}

void KVNextMixerComponent::notify(ISubject* subject, IMessage& message)
{
    // The base class sees every message first. Below, the three special messages are tested before
    // the filter that lets only "changed" with a subject through. The channel searches come last,
    // as they walk all the strips.
    KVMixerComponent::notify(subject, message);
    if (isMessage(message, "AssignmentChanged"))
        signalPropertyChanged();
    else if (isMessage(message, "rangeChanged") && subject && subject == subjectOf(wifiList))
        signalPropertyChanged();
    else if (isMessage(message, "propertyChanged") && getPermissions() &&
             subject == static_cast<ISubject*>(static_cast<Object*>(getPermissions())))
        onPermissionsChanged();
    else if (!isMessage(message, "changed") || !subject)
        return;
    else if (subject == subjectOf(wifiList) || subject == subjectOf(activeNetwork))
    {
        // Zero means that no refresh is pending. The first change sets the time and later ones
        // leave it: a change at tick 50000 makes the refresh due at 60000, and another at 55000
        // does not postpone it. A steady stream of changes therefore cannot hold the refresh back.
        if (subject == subjectOf(wifiList) && networkSetup && networkSetup->getRefreshDue() == 0)
            networkSetup->setRefreshDue(int64(GetMainLoop().getTicks()) + kWifiRefreshDelayMs);
        signalPropertyChanged();
    }
    else if (subject == subjectOf(muteAllOn))
        onMuteAllChanged();
    else if (auto* global = asComponent(findChild(String("global")));
             global && subject == subjectOf(global->findParameter("highdef")))
    {
        // Only switching it on has an effect; switching it off does not restore the earlier view.
        if (valueOf(global->findParameter("highdef")) != 0)
            onHighDefOn();
    }
    else if (KVChannelComponent* selected = channelWithParameter(subject, kSelectTag))
        applySelectionRule(*selected);
    else if (KVChannelComponent* linked = channelWithParameter(subject, kLinkTag))
        applyLinkRule(*linked);
}

void KVNextMixerComponent::onMuteAllChanged()
{
    // While everything is muted the single mute parameters are disabled, not changed, so each
    // strip has its own mute state again when this goes off.
    const bool allOn = valueOf(muteAllOn) != 0;
    for (KVChannelComponent* channel : getChannels())
        if (IParameter* mute = channel->getParameterByTag(kMuteTag))
            mute->enable(!allOn);
}

// High definition has no FX B and FX D sends: a view of them goes back to the main mix.
void KVNextMixerComponent::onHighDefOn()
{
    // Indexes count from 0, so 1 and 3 are the second and fourth FX bus, B and D. The test for
    // null keeps an inspector without focus from matching an FX bus that does not exist.
    const auto isHiddenFx = [this](const Component* focused)
    { return focused && (focused == childOf("fxbus", 1) || focused == childOf("fxbus", 3)); };
    if (flexSource && isHiddenFx(focusOf(kMixBusInspector)))
        setFlexSource(FlexSource::kMainMix);
    // Checked apart from the flex source, because the channel inspector can show a hidden bus
    // while the mix-bus inspector shows another one.
    if (isHiddenFx(focusOf(kChannelInspector)))
        selectFirstChannel();
}

void KVNextMixerComponent::onPermissionsChanged()
{
    // Used below without a null test: notify calls this method only when getPermissions returns a
    // component.
    KVPermisssionsComponent* permissions = getPermissions();
    ChannelInspector* inspector = findChannelInspector(String(kMixBusInspector));
    Variant individual;
    if (!inspector || !permissions->getProperty(individual, "individualAux") || individual.asInt() == 0)
        return;
    // Counts only the mono buses, starting at 1, whatever their position in the inspector. If the
    // first is not allowed and the second is, k is 2: that bus gets the focus and flexSource
    // becomes 2. If none is allowed, nothing changes.
    int32 k = 0;
    for (int32 i = 0; i < inspector->getChannelCount(); i++)
    {
        QX::ChannelComponent* channel = inspector->getChannelAt(i);
        if (!channel || !channel->isKindOf(KVMonoBusComponent::kClass))
            continue;
        k++;
        if (!permissions->getRecord().mayChangeAux(k))
            continue;
        inspector->setFocusChannel(channel);
        if (IParameter* select = channel->getParameterByTag(kSelectTag))
            select->setValue(Variant(int32(1)), true);
        if (flexSource)
            setFlexSource(k);
        return;
    }
}

void KVNextMixerComponent::applySelectionRule(KVChannelComponent& channel)
{
    IParameter* select = channel.getParameterByTag(kSelectTag);
    // A select going off needs no action, which also ends the matter for any strip switched off
    // further down.
    if (valueOf(select) == 0)
        return;
    // The partner counts only while the link is on; otherwise it is null and is deselected like
    // any other strip.
    KVChannelComponent* partner =
        channel.isLinked()
            ? unknown_cast<KVChannelComponent>(static_cast<IObjectNode*>(channel.getLinkPartner()))
            : nullptr;
    // Leaves the channel and its linked partner as the only selected strips. isSelected is tested
    // first, so strips that are already off are not written.
    for (KVChannelComponent* other : getChannels())
        if (other != &channel && other != partner && other->isSelected())
            other->getParameterByTag(kSelectTag)->setValue(Variant(int32(0)), false);
    if (partner && !partner->isSelected())
    {
        if (IParameter* partnerSelect = partner->getParameterByTag(kSelectTag))
            partnerSelect->setValue(Variant(int32(1)), false);
        // The channel's select is set again after the partner's. If this comes back through
        // notify, the partner is already selected, so this block is skipped and the call does not
        // repeat itself.
        select->setValue(Variant(int32(1)), true);
    }
    followFlexFocus(channel);
}

// The mix-bus inspector follows the channel inspector while the flex inspector's bus is selected.
void KVNextMixerComponent::followFlexFocus(KVChannelComponent& channel)
{
    ChannelInspector* mixBus = findChannelInspector(String(kMixBusInspector));
    ChannelInspector* channels = findChannelInspector(String(kChannelInspector));
    if (!mixBus)
        return;
    const bool flexFocus = focusOf(kFlexInspector) == static_cast<Component*>(&channel);
    // When the channel is not the flex bus, only the link to the channel inspector is taken away,
    // so the link to the GEQ inspector made in createChannelInspectors remains. Without a channel
    // inspector there is nothing specific to remove, and all links go.
    mixBus->setFocusFollowsSelection(flexFocus);
    if (flexFocus)
        linkInspector(mixBus, channels);
    else if (channels)
        mixBus->removeLinkedInspector(channels);
    else
        mixBus->removeAllLinkedInspectors();
}

void KVNextMixerComponent::applyLinkRule(KVChannelComponent& channel)
{
    IParameter* select = channel.getParameterByTag(kSelectTag);
    auto* partner = unknown_cast<KVChannelComponent>(static_cast<IObjectNode*>(channel.getLinkPartner()));
    if (!select)
        return;
    if (!channel.isLinked())
    {
        // After unlinking, only one of the two may stay selected. If strips 3 and 4 are both
        // selected and the link of 3 goes off, 3 is deselected. When the link of 4 follows, 3 is
        // no longer selected, so 4 keeps its selection.
        if (partner && partner->isSelected())
            select->setValue(Variant(int32(0)), false);
        return;
    }
    IParameter* partnerSelect = partner ? partner->getParameterByTag(kSelectTag) : nullptr;
    // On linking, a selected channel brings its partner along and is then set again itself. If
    // only the partner was selected, the channel joins it. If neither was, nothing happens.
    if (channel.isSelected())
    {
        if (partnerSelect)
            partnerSelect->setValue(Variant(int32(1)), true);
        select->setValue(Variant(int32(1)), true);
    }
    else if (partner && partner->isSelected())
        select->setValue(Variant(int32(1)), true);
}

// The answer changes type: the EQ's name as a string, or the integer 0 when the bus has no EQ.
void KVNextMixerComponent::answerGeq(Variant& value, const Component* channel) const
{
    if (const Component* geq = findGeqForChannel(channel))
        value = Variant::held(geq->getName());
    else
        value = Variant(int32(0));
}

bool KVNextMixerComponent::getProperty(Variant& value, const CString& name)
{
    // Read once and shared by the branches below. "hasFlex" is 0 only when the extra channels are
    // shown and the flex source is on an FX send. "numGeqs" is an empty value without a "geq"
    // group, which differs from a count of 0.
    const FlexSource flex = getFlexSource();
    if (name == "chanStripFader")
        value = flexSource ? Variant::held(String(flex.faderParameter().str())) : Variant();
    else if (name == "hasFlex")
        value = Variant(
            int32(valueOf(getParameterByTag(kShowExtChannelsTag)) != 0 && flex.showsFxSend() ? 0 : 1));
    else if (name == "numAuxSends")
        value = Variant(flex.auxSends);
    else if (name == "numFxSends")
        value = Variant(flex.fxSends);
    else if (name == "numInputs")
        value = Variant(countChildrenOf("line"));
    else if (name == "numAnalogInputs")
        value = Variant(numAnalogInputs());
    else if (name == "numAnalogAuxSends")
        value = Variant(numAnalogAuxSends());
    else if (name == "mainFlexValue")
        value = Variant(FlexSource::kMainMix);
    else if (name == "numGeqs")
        value = findChild(String("geq")) ? Variant(countChildrenOf("geq")) : Variant();
    else if (name == "hasGEQ")
        value = Variant(int32(findGeqForChannel(focusOf(kMixBusInspector)) ? 1 : 0));
    else if (name == "GEQAssign")
        answerGeq(value, focusOf(kMixBusInspector));
    else if (name == "MonoGEQAssign")
        answerGeq(value, childOf("mono", 0));
    else if (name == "anyWifiVisible")
    {
        // Looks only at the first entry: an empty text there counts as no visible network, even if
        // a later entry has a name.
        String first;
        if (wifiList)
            wifiList->toString(first, Variant(int32(0)));
        value = Variant(int32(first.isEmpty() ? 0 : 1));
    }
    else
        return KVMixerComponent::getProperty(value, name);
    return true;
}

IUnknown* KVNextMixerComponent::getObject(const CString& name)
{
    // These controllers are answered as children of the panel. A name whose child is missing falls
    // through to the base class.
    for (const char* pageController : {kGroupManagerName, kNetworkSetupName, kFirmwareUpdateName})
        if (name == pageController)
            if (Component* controller = asComponent(findChild(String(pageController))))
                return static_cast<IController*>(controller);
    return KVMixerComponent::getObject(name);
}

IView* KVNextMixerComponent::createView(const CString& name, const Variant& data, const Rect& bounds)
{
    IView* made = KVMixerComponent::createView(name, data, bounds);
    View* view = View::fromIView(made);
    // Views with other names, and a null result, are passed on as the base class made them.
    if (name != kStripsView || !view)
        return made;
    // The strips' forms bind their faders, pans and widths to the main mix's parameters; each
    // follows the flex source instead.
    const FlexSource counts = getFlexSource();
    // The controls are collected first and changed after the walk, so that attaching a follower
    // cannot disturb the child lists being iterated.
    std::vector<std::pair<Control*, Component*>> followers;
    forEachControl(*view,
                   [&followers](Control& control)
                   {
                       IParameter* bound = control.getParameter();
                       const bool followsMix =
                           bound && (bound->getName() == "volume" || bound->getName() == "pan" ||
                                     bound->getName() == "stereopan");
                       if (followsMix)
                           if (auto* channel = unknown_cast<Component>(bound->getController()))
                               followers.emplace_back(&control, channel);
                   });
    // Each follower gets the send counts taken when the view was made, together with the
    // flexSource parameter it follows.
    for (const auto& [control, channel] : followers)
        if (flexSource)
            FlexControlFollower::follow(*control, *channel, *flexSource, counts.auxSends, counts.fxSends);
    return made;
}

} // namespace Vantorin::Quillon

namespace Vantorin::Quillon
{

namespace
{

// The name, strength and lock lists run in parallel, one index for each network. A missing list
// gives an empty text.
String entryOf(IParameter* list, int32 index)
{
    String text;
    if (list)
        list->toString(text, Variant(index));
    return text;
}

// Text that matches none of the words, including the empty text of a missing lock list, means not
// locked.
bool isLocked(const String& lock)
{
    for (const char* word : {"locked", "true", "yes"})
        if (lock.compare(String(word), false) == 0)
            return true;
    return false;
}

} // namespace

bool KVNextMixerComponent::fillNetworks(NetworkSetupManager&, NetworkSetupManager::WifiMap& networks,
                                        int32& commonMark)
{
    constexpr int32 kUsable = 1;
    // Every entry below gets this same mark. It is set before the first return, so the caller has
    // it even when there is no network list.
    commonMark = kUsable;
    if (!wifiList)
        return true;
    Variant max;
    // The maximum is the last valid index, hence the inclusive loop bound.
    wifiList->getMax(max);
    for (int32 i = 0; i <= max.asInt(); ++i)
    {
        const String name = entryOf(wifiList, i);
        if (name.isEmpty())
            continue;
        // Strength arrives as text. If it is missing or not a number it becomes 0, and the network
        // is listed all the same.
        double strength = 0;
        if (!entryOf(wifiStrengthList, i).getFloatValue(strength))
            strength = 0;
        // The name is the key, so when it is reported twice the later entry replaces the earlier
        // one along with its strength and lock.
        networks[name.toUtf8()] = makeShared<NetworkSetupManager::Wifi>(
            name, float(strength), isLocked(entryOf(wifiLockList, i)), kUsable);
    }
    return true;
}

bool KVNextMixerComponent::joinNetwork(NetworkSetupManager&, const String& ssid, const String& password)
{
    // The password is for this mixer alone: without one to address, nothing goes out.
    if (getServerId() == 0)
        return false;
    // The name is sent as given and is not compared with the reported list.
    auto message = makeShared<QX::MessageAttributes>(kNetworkChangeRequest);
    message->setUrl(String("network"));
    message->setAttribute(CString("requestNetworkSSID"), Variant(ssid), 0);
    message->setAttribute(CString("requestNetworkPw"), Variant(password), 0);
    // A request that did not go out must not show "Joining network".
    return sendMessage(*message) == kResultOk;
}

} // namespace Vantorin::Quillon
