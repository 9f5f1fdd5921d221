/*
 * Builds the component tree of one mixer panel and keeps it in step with the mixer. The
 * constructor makes the tree from a template, caches its channel groups and adds the panel's own
 * parameters; initialize then adds inspectors, preset targets, settings, permissions and the
 * browser, several of which look up what came before. Afterwards notify and paramChanged react to
 * changes, packets feed the meters and the permission record, and connect and disconnect register
 * the panel with the measurement client manager. Cached groups and parameters refer to this
 * panel's own tree, so a copy looks them up afresh.
 */
#include "Plugins/korviapanel/mixer/kvmixercomponent.h"

#include "Plugins/korviapanel/browser/kvbrowsercomponent.h"
#include "Plugins/korviapanel/channels/kvchannelcomponent.h"
#include "Plugins/korviapanel/measurement/sonalyxclientcomponent.h"
#include "Plugins/korviapanel/measurement/sonalyxclientmanager.h"
#include "Plugins/korviapanel/mixer/kvmixerwindowsizeguard.h"
#include "Plugins/korviapanel/mixer/kvpermissionscomponent.h"
#include "Plugins/korviapanel/mixer/kvworkspaceparams.h"
#include "Plugins/korviapanel/mixer/meterdispatcher.h"
#include "Plugins/korviapanel/model/quillondefinitions.h"
#include "Plugins/korviapanel/presets/kvcustompresettarget.h"
#include "Plugins/korviapanel/presets/kvpresetclipboard.h"
#include "Plugins/korviapanel/presets/kvpresetfilestream.h"
#include "Plugins/korviapanel/presets/remotepresetlist.h"
#include "Plugins/korviapanel/setup/kvmixersettings.h"
#include "Plugins/korviapanel/views/kvmixerviews.h"
#include "componenttree/client/serverdescription.h"
#include "componenttree/files/filerequestoperation.h"
#include "componenttree/files/remotefileclient.h"
#include "componenttree/files/remoteurl.h"
#include "componenttree/model/channelcomponent.h"
#include "componenttree/model/channelgroup.h"
#include "componenttree/model/channelinspector.h"
#include "componenttree/wire/messageattributes.h"
#include "framework/components/intparam.h"
#include "framework/components/runtimeenvironment.h"
#include "framework/core/archives/attributes.h"
#include "framework/core/archives/iattributes.h"
#include "framework/core/archives/jsonarchive.h"
#include "framework/core/archives/storage.h"
#include "framework/core/containers/memorystream.h"
#include "framework/core/messaging/message.h"
#include "platform/zykgui/views/view.h"
#include "platform/zyktext/variant.h"

#include <algorithm>
#include <deque>
#include <string>

namespace Vantorin::Quillon
{

using namespace Zyk;
using QX::ChannelComponent;
using QX::ChannelGroupComponent;
using QX::ChannelInspector;

ZYK_DEFINE_CLASS_ABSTRACT(KVMixerComponent, QX::ControlPanel)

namespace
{

constexpr const char* kFamilyName = "Korvia NX";
// In group index order.
constexpr const char* kGroupNames[KVMixerComponent::kGroupCount] = {
    "line", "return", "fxreturn", "talkback", "aux", "fxbus", "sub", "main", "mono"};

constexpr char kMeterModeParam[] = "metermode";
constexpr char kPlenScrollParam[] = "plenChannelScroll";
constexpr char kSpectrumModeParam[] = "psspectrumdisplaymode";
constexpr char kHighDefParam[] = "highdef";
constexpr char kAccessCodeParam[] = "access_code";
constexpr int32 kMeterModeMax = 3;
constexpr int32 kSpectrumModeMax = 3;
constexpr int32 kPlenScrollMax = 100;
// The channel editor's perspectives and what their opening carries and answers.
constexpr char kPlenstripPerspective[] = "Plenstrip";
constexpr char kPlenstripAuxPerspective[] = "PlenstripAux";
constexpr char kScrollOffsetArgument[] = "scrollOffset";
constexpr char kDurationAnswer[] = "duration";
constexpr double kPerspectiveAnimationSeconds = 0.4;
constexpr char kEditorView[] = "Editor";
// Where a loaded scene goes on the mixer, which then loads it and synchronises the panel.
constexpr char kSceneUploadPath[] = "presets/load.scene";
constexpr int32 kSceneCopyBytes = 4096;
constexpr int32 kFollowAllEdges = 15; // size mode: left, top, right and bottom follow the parent

// The bus kinds of a focused strip: aux bus, FX send, subgroup, main, mono output.
constexpr int32 kFirstBusKind = 4;
constexpr int32 kLastBusKind = 8;
// The children the editor view binds as controllers of its sections.
constexpr const char* kViewSections[] = {"mastersection", "mutegroup", "global"};
// The editor's button that opens the room analysis, a parameter of "global".
constexpr const char* kWizardButtonParam = "sonalyxwizardactive";
// The header's button that opens the preset browser.
constexpr char kShowPresetsParam[] = "showPresets";
// The mixer's report after it stored a preset, and its attribute naming the preset's kind.
constexpr char kStoredPresetReport[] = "StoredPreset";
constexpr char kPresetTypeAttribute[] = "presetType";
// The groups whose strips follow the local peak-hold setting.
constexpr KVMixerComponent::GroupIndex kPeakHoldGroups[] = {KVMixerComponent::kLine, KVMixerComponent::kAux,
                                                            KVMixerComponent::kFxBus, KVMixerComponent::kSub,
                                                            KVMixerComponent::kMain};

// One inspector to create. The groups are separated by commas without spaces, since each piece is
// used as a child name just as it stands.
struct InspectorRow
{
    const char* name;
    const char* groups;
    bool focusFollowsSelection;
};
// The order within a group list matters: channels are added in that order and the first one gets
// the focus, so "ChannelInspector" starts on a line channel and "ChannelInspectorSonalyx" on an
// aux, where the template has those groups.
constexpr InspectorRow kConsoleInspectors[] = {
    {"ChannelInspector", "line,sub,main,aux,fxbus", true},
    {"ChannelInspectorAux", "aux", true},
    {"ChannelInspectorFx", "fxbus", true},
    {"ChannelInspectorSonalyx", "aux,sub,main", false},
};

// The pointer is borrowed, so the parameter has to outlive its use. notify compares the result
// with the sender of a message to tell which parameter changed.
ISubject* subjectOf(IParameter* parameter)
{
    return UnknownPtr<ISubject>(parameter).get();
}

// The panel takes over the new child's reference; null when it refuses the child.
template <class T>
T* adoptChild(Component& parent, SharedPtr<T> child)
{
    // On refusal the SharedPtr still owns the child and releases it on return. On success detach
    // leaves that one reference to the parent, and callers get a borrowed pointer.
    if (!parent.addChild(child.get()))
        return nullptr;
    return child.detach();
}

} // namespace

KVMixerComponent::KVMixerComponent(const char* templateId, const char* viewName, const char* workspaceName)
    : familyName(kFamilyName), templateName(templateId)
{
    // The panel's parameters keep their own enabled state; the mixer's list would disable what
    // the panel offers.
    setKeepEnableStates(true);
    // A leading "/" names a form of the module's own theme, which is the only theme the panel
    // draws from; the theme names its forms without it.
    setEditorForm(CString(viewName && viewName[0] == '/' ? viewName + 1 : viewName));
    setWorkspaceName(CString(workspaceName));
    // The tree has to exist before the next steps: findGroups and limitSideChainSources both look
    // up children by name and would find nothing in an empty panel.
    buildTree();
    findGroups();
    addPanelParameters();
    limitSideChainSources();
}

KVMixerComponent::KVMixerComponent(const KVMixerComponent& other)
    : ControlPanel(other), familyName(other.familyName), templateName(other.templateName),
      plenScrollPosition(other.plenScrollPosition), plenScrollRange(other.plenScrollRange)
{
    // The cached pointers are looked up again rather than copied, because those of the other panel
    // refer to its own tree. The highdef parameter and the permissions are left for initialize to
    // set.
    findGroups();
    plenScroll = findParameter(kPlenScrollParam);
    observe(plenScroll, true);
    mixerSettings =
        unknown_cast<KVMixerSettings>(static_cast<IObjectNode*>(findChild(String(KVMixerSettings::kName))));
}

KVMixerComponent::~KVMixerComponent()
{
    // The commands object is counted and was built on this panel, so it is detached in case
    // another holder keeps it longer than the panel lives.
    if (clipboardCommands)
        clipboardCommands->detach();
    // A panel released without a disconnect must not stay registered.
    if (SonalyxClientManager* manager = SonalyxClientManager::peekInstance())
        manager->removeClient(this);
    if (permissions)
    {
        permissions->bindAccessCode(nullptr);
        permissions->removeObserver(static_cast<IObserver*>(this));
    }
    observe(plenScroll, false);
    observe(highDef, false);
}

Window* KVMixerComponent::openPresetBrowser()
{
    KVBrowserBaseComponent* browser = getBrowser();
    return browser ? workspace.open(getBrowserWindowClass(), static_cast<IController*>(browser)) : nullptr;
}

bool KVMixerComponent::handleWorkspaceEvent(int32 kind, const char* perspective, const IAttributes* arguments,
                                            IAttributes* answer)
{
    // A null perspective becomes an empty name, which matches neither perspective, so the event is
    // reported as not handled.
    const std::string name(perspective ? perspective : "");
    if (kind != kPerspectiveOpens || (name != kPlenstripPerspective && name != kPlenstripAuxPerspective))
        return false;
    Variant offset;
    // The scroll position moves only when the opening carries an offset; otherwise the strip keeps
    // its place.
    if (arguments && plenScroll && arguments->getAttribute(offset, CString(kScrollOffsetArgument)))
        plenScroll->setValue(Variant(offset.asInt()), true);
    if (answer)
        answer->setAttribute(CString(kDurationAnswer), Variant(kPerspectiveAnimationSeconds), 0);
    return true;
}

bool KVMixerComponent::paramChanged(IParameter* parameter)
{
    // The null test comes first: without it a null parameter would equal the result of a failed
    // lookup and open the browser.
    if (parameter && parameter == getParameterByTag(kShowPresetsTag))
    {
        openPresetBrowser();
        return true;
    }
    // The name is only a first filter. Another component may have a parameter of the same name, so
    // the pointer must also be the one that "global" holds. Unlike the preset button, this change
    // still goes on to the base class.
    if (sonalyxClient && parameter && std::strcmp(parameter->getName().str(), kWizardButtonParam) == 0)
        if (auto* global = unknown_cast<Component>(static_cast<IObjectNode*>(findChild(String("global")))))
            if (global->findParameter(CString(kWizardButtonParam)) == parameter)
            {
                Variant on;
                parameter->getValue(on);
                sonalyxClient->onWizardButton(on.asInt());
            }
    return ControlPanel::paramChanged(parameter);
}

void KVMixerComponent::observe(IParameter* parameter, bool on)
{
    ISubject* subject = subjectOf(parameter);
    // Without a subject there is nothing to observe; callers pass on pointers from lookups that
    // may have failed.
    if (!subject)
        return;
    if (on)
        subject->addObserver(static_cast<IObserver*>(this));
    else
        subject->removeObserver(static_cast<IObserver*>(this));
}

void KVMixerComponent::buildTree()
{
    // Without a template no tree is built and the group lookups find nothing; the loops over the
    // groups therefore test each entry.
    if (templateName.isEmpty())
        return;
    buildQuillonTemplate(*this, templateName);
}

void KVMixerComponent::findGroups()
{
    // The index ties kGroupNames to GroupIndex. A group the template lacks leaves a null entry
    // instead of shifting the later ones, so an index means the same group on each mixer.
    for (int32 i = 0; i < kGroupCount; i++)
        groups[i] =
            unknown_cast<ChannelGroupComponent>(static_cast<IObjectNode*>(findChild(String(kGroupNames[i]))));
}

void KVMixerComponent::addPanelParameters()
{
    getParams().addInteger(0, kMeterModeMax, kMeterModeParam, kMeterModeTag);
    plenScroll = getParams().add(
        SharedPtr<IParameter>(makeShared<ScrollParam>(kPlenScrollMax, kPlenScrollParam)), kPlenScrollTag);
    // Observed so that notify can record the position and range whenever the parameter reports a
    // change.
    observe(plenScroll, true);
    getParams().addParam(kShowPresetsParam, kShowPresetsTag);
    if (IParameter* spectrumMode =
            getParams().addInteger(0, kSpectrumModeMax, kSpectrumModeParam, kSpectrumModeTag))
        spectrumMode->enable(false);
}

void KVMixerComponent::limitSideChainSources()
{
    auto* line = unknown_cast<Component>(static_cast<IObjectNode*>(findChild(String(kGroupNames[kLine]))));
    if (!line)
        return;
    // The limit is the count itself, not the last index: with 32 children in "line", each
    // side-chain source found there gets a maximum of 32.
    const int32 count = line->countChildren();
    for (int32 i = 0; i < count; i++)
        if (auto* channel = unknown_cast<Component>(static_cast<IObjectNode*>(line->getChild(i))))
            if (IParameter* source = channel->getParameterByTag(kSideChainSourceTag))
                source->setMax(Variant(count));
}

int32 KVMixerComponent::getMeterMode()
{
    Variant mode;
    if (IParameter* meterMode = getParameterByTag(kMeterModeTag))
        meterMode->getValue(mode);
    return mode.asInt();
}

ChannelGroupComponent* KVMixerComponent::getChannelGroup(int32 index) const
{
    // Null stands both for an index out of range and for a group the template lacks, so a valid
    // index is no promise of a group.
    return index >= 0 && index < kGroupCount ? groups[index] : nullptr;
}

std::vector<Component*> KVMixerComponent::getStripGroups() const
{
    // Absent groups are left out, so a position in the result is not a GroupIndex.
    std::vector<Component*> shown;
    for (ChannelGroupComponent* group : groups)
        if (group)
            shown.push_back(group);
    return shown;
}

ChannelInspector* KVMixerComponent::findChannelInspector(const String& name) const
{
    return unknown_cast<ChannelInspector>(static_cast<IObjectNode*>(findChild(name)));
}

void KVMixerComponent::createChannelInspector(const char* name, const char* groupNames,
                                              bool focusFollowsSelection)
{
    // A refused inspector ends the call here; after a successful adoption the panel owns it and
    // this pointer is only borrowed.
    ChannelInspector* inspector = adoptChild(*this, makeShared<ChannelInspector>(String(name)));
    if (!inspector)
        return;
    inspector->setFocusFollowsSelection(focusFollowsSelection);
    std::string names(groupNames);
    // For "line,sub" the first piece runs from 0 to 4 and the second from 5 to 8. The last piece
    // has no comma, so the end of the string stands in for it; start then becomes 9, which is past
    // the size, and the loop ends.
    for (std::size_t start = 0; start <= names.size();)
    {
        std::size_t comma = names.find(',', start);
        if (comma == std::string::npos)
            comma = names.size();
        const std::string groupName = names.substr(start, comma - start);
        // Names without a matching group are skipped, so one table serves mixers with different
        // sets of groups.
        if (auto* group = unknown_cast<ChannelGroupComponent>(
                static_cast<IObjectNode*>(findChild(String(groupName.c_str())))))
            inspector->addChannels(*group);
        start = comma + 1;
    }
    // The focus goes to the first channel of the first group found; an inspector that got no
    // channels is left without a focus.
    if (inspector->getChannelCount() > 0)
        inspector->setFocusChannel(inspector->getChannelAt(0));
}

void KVMixerComponent::createChannelInspectors()
{
    for (const InspectorRow& row : kConsoleInspectors)
        createChannelInspector(row.name, row.groups, row.focusFollowsSelection);
}

void KVMixerComponent::fillChannels()
{
    // Started afresh, so that a second initialisation does not list channels twice. The order is
    // that of the group index, then of the children; a child that is not a KVChannelComponent is
    // left out.
    channels.clear();
    for (ChannelGroupComponent* group : groups)
    {
        if (!group)
            continue;
        for (int32 i = 0; i < group->countChildren(); i++)
            if (auto* channel =
                    unknown_cast<KVChannelComponent>(static_cast<IObjectNode*>(group->getChild(i))))
                channels.push_back(channel);
    }
}

void KVMixerComponent::setChannelParamEnabled(ChannelGroupComponent* group, const CString& name, bool enabled)
{
    // A null group is accepted, as getChannelGroup may return one. Channels without a parameter of
    // this name are passed over.
    if (!group)
        return;
    for (int32 i = 0; i < group->countChildren(); i++)
        if (auto* channel = unknown_cast<Component>(static_cast<IObjectNode*>(group->getChild(i))))
            if (IParameter* parameter = channel->findParameter(name))
                parameter->enable(enabled);
}

tresult KVMixerComponent::initialize(IUnknown* context)
{
    // The inspectors come first, because the clipboard below is given the one named
    // "ChannelInspector", which can be found only once it is a child of the panel.
    createChannelInspectors();
    if (auto* global = unknown_cast<Component>(static_cast<IObjectNode*>(findChild(String("global")))))
    {
        highDef = global->findParameter(kHighDefParam);
        observe(highDef, true);
    }
    // The panel's presets: copying channel settings, scenes and the channel names.
    adoptChild(*this, makeShared<KVPresetClipboard>(String("ChannelClipboard"),
                                                    findChannelInspector(String("ChannelInspector"))));
    // Commands left from an earlier initialisation are detached before the new object replaces
    // them.
    if (clipboardCommands)
        clipboardCommands->detach();
    clipboardCommands = makeShared<KVClipboardCommands>(*this);
    adoptChild(*this, makeShared<KVPresetMediator>(this, KVPresetType::kScene));
    adoptChild(*this, makeShared<KVChannelNamesPresetTarget>());
    mixerSettings = adoptChild(*this, makeShared<KVMixerSettings>());
    permissions = adoptChild(*this, makeShared<KVPermisssionsComponent>());
    if (permissions)
    {
        // The access code is a parameter of the mixer model's "permissions" child, whereas the
        // component adopted above is the panel's own; binding joins the two.
        if (auto* holder =
                unknown_cast<Component>(static_cast<IObjectNode*>(findChild(String("permissions")))))
            permissions->bindAccessCode(holder->findParameter(kAccessCodeParam));
        // Observed so that a change of the permissions reaches notify, which then moves the aux
        // focus to a permitted channel.
        permissions->addObserver(static_cast<IObserver*>(this));
    }
    createBrowser();
    fillChannels();
    // Held until terminate; createView takes the window's height limits from it.
    workspaceParams = KVWorkspaceParams::share();
    // The base class comes last, when the new children are in place. KVGlobalComponent, for one,
    // looks for "ChannelInspector" among its parent's children in its own initialize.
    return ControlPanel::initialize(context);
}

tresult KVMixerComponent::terminate()
{
    if (clipboardCommands)
        clipboardCommands->detach();
    // A view created after this gets no height limits, since createView sets them only while the
    // parameters are held.
    workspaceParams = nullptr;
    return ControlPanel::terminate();
}

void KVMixerComponent::createBrowser()
{
    // setup runs only on a browser the panel has accepted, so the browser is already a child when
    // it is given its panel.
    if (KVBrowserBaseComponent* made = adoptChild(*this, makeBrowser()))
        made->setup(this);
}

SharedPtr<KVBrowserBaseComponent> KVMixerComponent::makeBrowser()
{
    return makeShared<KVBrowserComponent>();
}

KVBrowserBaseComponent* KVMixerComponent::getBrowser() const
{
    // Null before createBrowser has run and where the panel refused the browser, so the callers
    // here test the result.
    return unknown_cast<KVBrowserBaseComponent>(
        static_cast<IObjectNode*>(ControlPanel::findChild(String(KVBrowserBaseComponent::kName))));
}

void KVMixerComponent::setPeakHold(bool on)
{
    for (GroupIndex index : kPeakHoldGroups)
    {
        ChannelGroupComponent* group = groups[index];
        // The group test is part of the loop condition, so an absent group gives no turns and the
        // next one follows.
        for (int32 i = 0; group && i < group->countChildren(); i++)
            if (auto* channel =
                    unknown_cast<KVChannelComponent>(static_cast<IObjectNode*>(group->getChild(i))))
                channel->setPeakHoldOption(on);
    }
}

// Decides the "scrimPlench" property. It is true only while highdef is on and the focus of
// "ChannelInspector" is on a channel of kind 4 to 8: kind 3 or 9 gives false, as does an empty
// focus or a channel of another class.
bool KVMixerComponent::focusedChannelIsBus() const
{
    Variant on;
    if (!highDef)
        return false;
    highDef->getValue(on);
    if (on.asInt() == 0)
        return false;
    ChannelInspector* inspector = findChannelInspector(String("ChannelInspector"));
    auto* focused =
        inspector ? unknown_cast<KVChannelComponent>(static_cast<IObjectNode*>(inspector->getFocusChannel()))
                  : nullptr;
    return focused && focused->getKindCode() >= kFirstBusKind && focused->getKindCode() <= kLastBusKind;
}

bool KVMixerComponent::isDemoDevice() const
{
    // Without a server description the answer is false, so "deviceType" reads "real" for an
    // unconnected panel. loadFromStream therefore tests the description separately.
    QX::IServerDescription* device = getServerDescription();
    return device && (device->getInfoFlags() & QX::kInfoFlagLocal) != 0;
}

bool KVMixerComponent::getProperty(Variant& value, const CString& name)
{
    // Values are worked out at each call and not cached, so a reader has to ask again after a
    // "propertyChanged" signal. A change of highdef and a new measurement client both send one.
    if (name == "mixerType")
        value = Variant::held(String(templateName.str()));
    else if (name == "isSonalyxAvailable")
        value = Variant(int32(sonalyxClient ? 1 : 0));
    else if (name == "scrimPlench")
        value = Variant(int32(focusedChannelIsBus() ? 1 : 0));
    else if (name == "deviceType")
        value = Variant::held(String(isDemoDevice() ? "demo" : "real"));
    else
        return ControlPanel::getProperty(value, name);
    return true;
}

void KVMixerComponent::notify(ISubject* subject, IMessage& message)
{
    ControlPanel::notify(subject, message);
    if (!subject && isMessage(message, kStoredPresetReport))
        onStoredPreset(message);
    else if (isMessage(message, "changed") && plenScroll && subject == subjectOf(plenScroll))
    {
        Variant maximum;
        plenScroll->getMax(maximum);
        // A maximum of 0 leaves both fields alone. With position 20 and range 40 recorded, they
        // stay so until a change arrives with a nonzero maximum, and the recorded range never
        // becomes 0 here.
        if (maximum.asInt() != 0)
        {
            Variant position;
            plenScroll->getValue(position);
            plenScrollPosition = position.asInt();
            plenScrollRange = maximum.asInt();
        }
    }
    else if (isMessage(message, "propertyChanged") && permissions &&
             subject == static_cast<ISubject*>(static_cast<Object*>(permissions)))
        focusFirstAllowedAux();
    else if (isMessage(message, "changed") && highDef && subject == subjectOf(highDef))
    {
        // "scrimPlench" depends on highdef, so whoever shows the property is told to read it
        // again.
        Message changed("propertyChanged");
        static_cast<ISubject*>(static_cast<Object*>(this))->signal(changed);
    }
}

void KVMixerComponent::onStoredPreset(IMessage& message)
{
    const QX::MessageAttributes* report = QX::MessageAttributes::fromMessage(&message);
    KVBrowserBaseComponent* browser = getBrowser();
    if (!report || !browser)
        return;
    // The mixer names the kind as the browser keys it; any other spelling is another kind.
    String type;
    report->getString(CString(kPresetTypeAttribute), type);
    if (type == browser->getPresetTypeKey())
        browser->refreshSceneAndList();
}

void KVMixerComponent::focusFirstAllowedAux()
{
    // permissions must not be null here; notify tests it before the call.
    const PermissionRecord& record = permissions->getRecord();
    ChannelInspector* inspector = findChannelInspector(String("ChannelInspectorAux"));
    if (record.getMixMode() != PermissionRecord::kMixIndividualAux || !inspector)
        return;
    // Auxes are numbered from 1 in the record but from 0 in the inspector. If aux 3 is the first
    // one permitted, i is 2 and the third channel gets the focus. If none is permitted, the focus
    // stays where it was.
    for (int32 i = 0; i < inspector->getChannelCount(); i++)
        if (record.mayChangeAux(i + 1))
        {
            inspector->setFocusChannel(inspector->getChannelAt(i));
            return;
        }
}

void KVMixerComponent::applyPermissions(const PermissionRecord& record)
{
    if (!permissions)
        return;
    // Compared before storeRecord, which replaces the record that the comparison needs.
    const bool differs = !(record == permissions->getRecord());
    permissions->storeRecord(record);
    // Mixing everything grants access at once. In any other mode only a changed record withdraws
    // it, so the mixer can repeat the same record without taking back access that was already
    // granted.
    if (record.getMixMode() == PermissionRecord::kMixAll)
        permissions->setAccessGranted(true);
    else if (differs)
        permissions->setAccessGranted(false);
}

void KVMixerComponent::onBinaryPacket(const QX::Packet& packet)
{
    // The cast is unchecked: the caller must deliver only binary packets here.
    const auto& binary = static_cast<const QX::BinaryPacket&>(packet);
    if (binary.subtype != PermissionRecord::kSubtype)
        return;
    PermissionRecord record;
    // A body that assign rejects is dropped, and the earlier permissions stay in force.
    if (record.assign(binary.body, binary.bodyLength))
        applyPermissions(record);
}

void KVMixerComponent::onMeterPacket(const QX::Packet& packet)
{
    // The whole packet goes on with its full size, header included, not just its body.
    dispatchMeters(&packet, packet.size);
}

void KVMixerComponent::dispatchMeters(const void* record, std::size_t length)
{
    // A dispatcher is made for each record with the current tick count, so it carries nothing from
    // one record to the next.
    MeterDispatcher(*this, getTicks()).dispatch(record, length);
}

IUnknown* KVMixerComponent::getObject(const CString& name)
{
    const std::string full(name.str());
    // Only the part before the first dot names a group: "line.ch1" gives "line". Without a dot,
    // find returns npos and substr keeps the whole name.
    const std::string groupName = full.substr(0, full.find('.'));
    if (auto* group = unknown_cast<ChannelGroupComponent>(
            static_cast<IObjectNode*>(findChild(String(groupName.c_str())))))
        return static_cast<IItemModel*>(group);
    // Sections are compared with the full name, so "global" finds the child while "global.x" goes
    // on to the base class.
    for (const char* section : kViewSections)
        if (full == section)
            if (auto* child = unknown_cast<Component>(static_cast<IObjectNode*>(findChild(String(section)))))
                return static_cast<IController*>(child);
    return ControlPanel::getObject(name);
}

IView* KVMixerComponent::createView(const CString& name, const Variant& data, const Rect& bounds)
{
    // The mixer's own views take precedence; the base class is asked only for names that
    // createMixerView does not know.
    if (IView* own = createMixerView(*this, name.str(), bounds))
        return own;
    IView* editor = ControlPanel::createView(name, data, bounds);
    View* editorView = View::fromIView(editor);
    // Only the editor gets a size guard. Other views, and an editor that is null or not a View, go
    // back unchanged.
    if (name != kEditorView || !editorView)
        return editor;
    IView* guard = UserControl::handOverView(new KVMixerWindowSizeGuard(editorView->getLocalRect()));
    View* guardView = View::fromIView(guard);
    if (!guardView)
    {
        // Without a usable guard the caller still gets the editor, unwrapped; the guard's
        // reference is given up so that it does not leak.
        if (guard)
            guard->release();
        return editor;
    }
    // The editor fills the guard, which follows the window: a resized panel window lays the
    // editor out anew. Its width is the form's; its height any of the workspace's window heights.
    editorView->setAttachment(kAttachAll);
    const Rect size = editorView->getLocalRect();
    // The minimum and maximum width are equal, which fixes the width. The form's own height always
    // stays within the limits: a form 800 high with workspace heights of 900 to 1000 may range
    // from 800 to 1000.
    if (workspaceParams)
        guardView->setSizeLimits(
            {{size.getWidth(), std::min(size.getHeight(), workspaceParams->getLowestPixels())},
             {size.getWidth(), std::max(size.getHeight(), workspaceParams->getHighestPixels())}});
    guardView->addChild(editorView);
    editor->release(); // the guard holds the editor now
    ViewBox(guard).setSizeMode(kFollowAllEdges);
    return guard;
}

// The measurement client: registration in connect and disconnect, and handing the client on.

tresult KVMixerComponent::connect(QX::IServerDescription* description)
{
    const tresult result = ControlPanel::connect(description);
    // The panel registers whatever the base class returned, while the preset list is reloaded only
    // after a successful connect.
    SonalyxClientManager::instance().addClient(this);
    // The on-mixer list could list nothing before the panel knew its mixer.
    if (KVBrowserBaseComponent* browser = getBrowser(); browser && result == kResultOk)
        browser->reloadRemoteList();
    return result;
}

void KVMixerComponent::onSynchronize(QX::MessageAttributes& message)
{
    ControlPanel::onSynchronize(message);
    KVBrowserBaseComponent* browser = getBrowser();
    RemotePresetList* list = browser ? browser->getRemotePresetList() : nullptr;
    // Only an empty list that is not loading is asked for again, so a synchronisation neither
    // repeats a running request nor fetches a filled list anew.
    if (list && !list->isLoading() && list->countItems() == 0)
        browser->reloadRemoteList();
}

tresult KVMixerComponent::disconnect(bool sendUnsubscribe)
{
    // Leaves the manager before the base class ends the connection, the reverse of the order in
    // connect.
    SonalyxClientManager::instance().removeClient(this);
    return ControlPanel::disconnect(sendUnsubscribe);
}

String KVMixerComponent::getDeviceName() const
{
    // The description comes from the host: only its interface is shared with this module.
    QX::IServerDescription* device = getServerDescription();
    return device ? device->getTitle() : String();
}

ObjectNode* KVMixerComponent::findChild(const String& name) const
{
    // This name is answered from the field before the children are searched. Without a client the
    // result is null, and the children are not asked.
    if (name == String("sonalyxClient"))
        return sonalyxClient;
    return ControlPanel::findChild(name);
}

void KVMixerComponent::setSonalyxClient(SonalyxClientComponent* client)
{
    // Setting the same client again sends no messages through the tree.
    if (client == sonalyxClient)
        return;
    // The client's link back is cleared only if it still points here; a client that has since been
    // given to another panel keeps that one.
    if (!client && sonalyxClient && sonalyxClient->getPanel() == this)
        sonalyxClient->setPanel(nullptr);
    // Stored before anyone is told, so an observer that asks for "sonalyxClient" or
    // "isSonalyxAvailable" while handling the message gets the new state.
    sonalyxClient = client;
    Message message("SetSonalyxClient",
                    client ? Variant::borrowedObject(static_cast<IObjectNode*>(client)) : Variant());
    // A queue walks the tree level by level, parents before their children, without recursion. A
    // node that is no observer is not told, but its children are still visited.
    std::deque<ObjectNode*> pending;
    auto queueChildren = [&pending](ObjectNode& node)
    {
        for (int32 i = 0; i < node.countChildren(); i++)
            if (ObjectNode* child = node.getChild(i))
                pending.push_back(child);
    };
    queueChildren(*this);
    while (!pending.empty())
    {
        ObjectNode* node = pending.front();
        pending.pop_front();
        if (UnknownPtr<IObserver> observer{static_cast<IObjectNode*>(node)})
            observer->notify(nullptr, message);
        // The children are read after the node has handled the message, so those it adds in
        // response are reached too.
        queueChildren(*node);
    }
    // Sent once the whole tree knows the client, because "isSonalyxAvailable" may now read
    // differently.
    Message changed("propertyChanged");
    static_cast<ISubject*>(static_cast<Object*>(this))->signal(changed);
}

std::string KVMixerComponent::getOpenFailure() const
{
    const std::string model = getQuillonDefinitionsError();
    // A model that could not be read takes precedence over any reason the base class has.
    if (!model.empty())
        return "the mixer model cannot be read: " + model;
    return ControlPanel::getOpenFailure();
}

bool KVMixerComponent::saveToStream(IStream& stream) const
{
    // The state is gathered in memory and written as JSON in the last step, whose success is the
    // return value.
    auto state = makeShared<Attributes>();
    storePresetNameAttribute(&stream, *state);
    save(Storage(*state));
    JsonArchive archive(stream, nullptr, CString());
    return archive.saveAttributes(CString(), *state);
}

bool KVMixerComponent::loadFromStream(IStream& stream)
{
    // Without a mixer, or with a demo device, the panel loads the scene into itself. With a real
    // mixer it changes nothing locally: the scene is uploaded and comes back through
    // synchronisation.
    if (!getServerDescription() || isDemoDevice())
        return ControlPanel::loadFromStream(stream);
    // An upload that cannot even start is a failed load, not a silent one.
    if (!uploadScene(stream))
        return false;
    // Marked pending only once the upload has started, so a failed start leaves the
    // synchronisation state as it was.
    setSyncState(kSyncPending);
    return true;
}

bool KVMixerComponent::uploadScene(IStream& stream)
{
    const int32 server = getServerDescription() ? getServerDescription()->getServerId() : 0;
    // An id of 0 stands for no server to send to, so nothing is read from the stream.
    if (server == 0)
        return false;
    // The transfer runs on after the caller's stream is gone: it sends a copy of its own.
    auto scene = makeShared<MemoryStream>();
    char buffer[kSceneCopyBytes];
    // A scene of 10000 bytes is copied in pieces of at most 4096 until a read returns nothing
    // more. A short write fails the upload, so that no truncated scene is sent.
    for (int32 got = stream.read(buffer, kSceneCopyBytes); got > 0;
         got = stream.read(buffer, kSceneCopyBytes))
        if (scene->write(buffer, got) != got)
            return false;
    // Writing left the position at the end; without the rewind the upload would start reading
    // there.
    scene->seek(0, IStream::kSeekSet);
    SharedPtr<QX::FileRequestOperation> upload =
        QX::RemoteFileClient(getClientId())
            .upload(*scene, QX::RemoteUrl(server, String(kSceneUploadPath)), true);
    // Not waited for: the mixer's next synchronisation brings the scene in.
    return upload && upload->getState() != IAsyncInfo::kFailed;
}

} // namespace Vantorin::Quillon
