/*
 * Runs the room analysis and system delay wizard: it holds the wizard's parameters and rewrites
 * the linked mixer's routing as they change. Changes enter at paramChanged, which picks a handler
 * by tag; handlers write further parameters with notification, so one change can set off others.
 * Timed steps are tasks polled by onIdle and finished by pollTasks or endTasks. The mixer's
 * earlier values are kept in a snapshot, taken before the first routing change and written back
 * when the wizard ends. Binary packets pass through receivePayload to the trace display or the
 * attached spectra.
 */
#include "Plugins/korviapanel/measurement/sonalyxclientcomponent.h"

#include "Plugins/korviapanel/measurement/sonalyxdefinitions.h"
#include "Plugins/korviapanel/measurement/sonalyxdelayformatter.h"
#include "Plugins/korviapanel/measurement/sonalyxspectrumcomponent.h"
#include "Plugins/korviapanel/measurement/sonalyxtracedisplay.h"
#include "Plugins/korviapanel/measurement/sonalyxwizardtask.h"
#include "Plugins/korviapanel/measurement/spectrumdisplay.h"
#include "Plugins/korviapanel/model/mixerpanel.h"
#include "Plugins/korviapanel/model/panelworkspace.h"
#include "componenttree/client/controlpanel.h"
#include "componenttree/model/channelcomponent.h"
#include "componenttree/model/channelinspector.h"
#include "componenttree/wire/messageattributes.h"
#include "dspkit/meterdisplaymodel.h"
#include "dspkit/spectrumcomponent.h"
#include "dspkit/views/levelmeterdisplay.h"
#include "framework/components/gui/usercontrol.h"
#include "platform/zykgui/dialogs/ialertservice.h"
#include "platform/zykgui/zykgui.h"
#include "platform/zyksystem/imainloop.h"
#include "platform/zyksystem/zyksystem.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace Vantorin::Quillon
{

using namespace Zyk;

ZYK_DEFINE_CLASS(SonalyxClientComponent, QX::ClientRootComponent)

namespace
{

using QX::ConsoloComponent;

// The line channel that receives the generator (its digital input carries the generator's
// output port 0).
constexpr const char* kGeneratorChannel = "line/ch1";
// Written to the volume of whichever output is being measured: main, subgroup or aux.
constexpr double kOutputLevelDb = -10.0;
constexpr int32 kYesNoButtons = 0;
constexpr const char* kPrepareQuestion =
    "The room analysis will change the mixer's routing and mute the line channels. Continue?";
constexpr double kAuxSendLevel = 0.7;
// route accepts subgroup indices 0 to 3, which become "sub1" to "sub4" on the generator's channel.
// The snapshot and the delay reset count the mixer's own subgroups instead.
constexpr int32 kSubgroups = 4;
// The microphone's spectrum in the analyser's third-octave bands (any mode past the
// spectrograph).
constexpr int32 kMicrophoneSpectrumMode = SpectrumDisplay::kModeSpectrograph + 1;

// The talkback's routing flags that the wizard clears ("talk_main" stays as it is).
constexpr const char* kTalkFlags[] = {"talkpressed", "talk_1_2",  "talk_3_8", "talk_9_14",
                                      "talk_3_6",    "talk_7_10", "talk_3_4", "talk_5_6"};
// What the routing touches on each subgroup, aux and main.
constexpr const char* kBusParameters[] = {"volume", "mute", "sub2main"};

// The number is one-based, so callers holding a list index add one: index 2 of "sub" is "sub/ch3".
std::string channelPath(const char* group, int32 number)
{
    return std::string(group) + "/ch" + std::to_string(number);
}

// Null when the path leads nowhere or to another kind of node; the kind has to be tested before
// the static cast.
ConsoloComponent* nodeAt(ConsoloComponent& root, const std::string& path)
{
    ObjectNode* node = root.lookupChild(String(path.c_str()));
    return node && node->isKindOf(ConsoloComponent::kClass) ? static_cast<ConsoloComponent*>(node) : nullptr;
}

IParameter* parameterAt(ConsoloComponent& root, const std::string& path)
{
    return root.findParameterByPath(String(path.c_str()));
}

// Integer kinds take the value rounded, so that a toggle or list gets an exact index.
void setWithNotification(IParameter* parameter, double value)
{
    // Mixer models differ in their trees, so a parameter that was not found is passed over and
    // callers need no test of their own.
    if (!parameter)
        return;
    // The cast to int32 cuts towards zero, hence the half added by sign: 0.7 becomes 1.2 and then
    // 1, -0.7 becomes -1.2 and then -1.
    if (parameter->getType() == IParameter::kFloat)
        parameter->setValue(Variant(value), true);
    else
        parameter->setValue(Variant(int32(value < 0 ? value - 0.5 : value + 0.5)), true);
}

void setAt(ConsoloComponent& root, const std::string& path, double value)
{
    setWithNotification(parameterAt(root, path), value);
}

double numberOf(IParameter* parameter)
{
    Variant value;
    if (parameter)
        parameter->getValue(value);
    return value.asDouble();
}

// Paths of the storable parameters of node and below, prefix naming node.
void collectStorable(ConsoloComponent& node, const std::string& prefix, std::vector<std::string>& paths)
{
    for (int32 i = 0; i < node.getParams().count(); ++i)
    {
        IParameter* parameter = node.getParams().at(i);
        // Parameters without the storable state are left out, so a snapshot built from these paths
        // does not write them back.
        if (parameter->getState(ConsoloComponent::kStorable))
            paths.push_back(prefix + "/" + parameter->getName().str());
    }
    for (int32 i = 0; i < node.countChildren(); ++i)
    {
        ObjectNode* child = node.getChild(i);
        // The child's name is added to the prefix, so each path can be looked up again from the
        // same root as the first prefix.
        if (child && child->isKindOf(ConsoloComponent::kClass))
            collectStorable(*static_cast<ConsoloComponent*>(child), prefix + "/" + child->getName().toUtf8(),
                            paths);
    }
}

// The workspace of the panel's mixer; null without a panel.
PanelWorkspace* workspaceOf(QX::ControlPanel* panel)
{
    MixerPanel* mixer = MixerPanel::of(panel);
    return mixer ? &mixer->getWorkspace() : nullptr;
}

// A group the mixer lacks counts as zero, so loops from channel 1 to this count do not run.
int32 countChannels(ConsoloComponent& root, const char* group)
{
    ObjectNode* node = root.lookupChild(String(group));
    return node ? node->countChildren() : 0;
}

} // namespace

SonalyxClientComponent::SonalyxClientComponent(QX::ControlPanel* linked)
    : ClientRootComponent(String("sonalyxClient")), panel(nullptr),
      microphone(makeShared<SonalyxSpectrumComponent>())
{
    // The template comes before the tag lookups below, which can only find what it has put into
    // the tree.
    buildSonalyxClientTemplate(*this);
    SpectrumDisplay::applyMode(*microphone->getSpectrum(), kMicrophoneSpectrumMode);
    setPanel(linked);
    if (IParameter* delay = getParameterByTag(kDelayValueTag))
    {
        auto formatter = SharedPtr<IFormatter>::adopt(new SonalyxDelayFormatter);
        delay->setFormatter(formatter.get());
    }
    updateApplyDelay();
}

// Tasks are dropped without finishing, so they start no further steps, and the mixer gets its
// values back last. A panel that is still set must be alive here, as the restore writes through
// it.
SonalyxClientComponent::~SonalyxClientComponent()
{
    // Detaching changes nothing at the server: the session ends with this client.
    for (SonalyxSpectrumComponent* spectrum : spectra)
        if (spectrum->getClient() == this)
            spectrum->detachClient();
    spectra.clear();
    if (traceDisplay)
        traceDisplay->detachClient();
    tasks.clear();
    restoreSnapshot();
}

void SonalyxClientComponent::setPanel(QX::ControlPanel* newPanel)
{
    if (newPanel != panel)
    {
        // The snapshot holds paths and values but not their mixer. Kept across a change of panel,
        // it would be written into the new mixer at the next restore.
        snapshot.clear();
        // The window shows this client, which no longer drives that panel's mixer.
        if (PanelWorkspace* workspace = workspaceOf(panel); workspace && workspace->find(kWindowClass))
            workspace->close(kWindowClass);
    }
    // This part also runs for an unchanged panel, so calling again recomputes the port from the
    // current number of lines.
    panel = newPanel;
    // The server reads the microphone on the port past the mixer's line channels and its fixed
    // inputs, as the channel EQs show it.
    const int32 lines = panel ? countChannels(*panel, "line") : 0;
    // With 32 line channels the port is 32 plus the offset. Without a panel it is -1, which
    // requestSpectrum ignores.
    microphone->setPortIndex(panel ? lines + SonalyxSpectrumComponent::kPortOffset : -1);
}

void SonalyxClientComponent::onWizardButton(int32 value)
{
    // The wizard writes the button itself as it starts and ends: only a change that disagrees
    // with "active" is the user's.
    const bool running = valueOf(kActiveTag) > 0;
    if (value > 0 && !running)
    {
        setValueOf(kActiveTag, 1);
        // Switching on can be taken back at once, when the user declines the question in
        // onActiveChanged, so the value is read again before the window opens.
        if (PanelWorkspace* workspace = workspaceOf(panel); workspace && valueOf(kActiveTag) > 0)
            workspace->open(kWindowClass, this);
    }
    else if (value <= 0 && running)
        setValueOf(kActiveTag, 0);
}

void SonalyxClientComponent::selectAnalysedChannel()
{
    auto* inspector = panel ? unknown_cast<QX::ChannelInspector>(
                                  static_cast<IObjectNode*>(panel->findChild(String(kInspectorName))))
                            : nullptr;
    if (!inspector)
        return;
    // The choice is zero-based and the channels are one-based: "Sub 3" reads as index 2 and leads
    // to "sub/ch3".
    const auto [kind, index] = readOutputChoice();
    const std::string path = kind == kMainOutput       ? std::string("main/ch1")
                             : kind == kSubgroupOutput ? channelPath("sub", index + 1)
                                                       : channelPath("aux", index + 1);
    auto* channel = unknown_cast<QX::ChannelComponent>(
        static_cast<IObjectNode*>(panel->lookupChild(String(path.c_str()))));
    // A channel outside the inspector's list leaves the present focus alone.
    if (channel && inspector->containsChannel(channel))
        inspector->setFocusChannel(channel);
}

IView* SonalyxClientComponent::createView(const CString& name, const Variant& data, const Rect& bounds)
{
    if (std::strcmp(name.str(), "MeterDisplay") == 0)
        return createMeterView(bounds);
    if (std::strcmp(name.str(), "SpectrumDisplay") == 0)
    {
        // Attached with its first view: the client serves it from then on.
        addSpectrumComponent(microphone.get());
        return microphone->getSpectrum()->createView(CString("spectrumDisplay"), data, bounds);
    }
    if (std::strcmp(name.str(), "TraceDisplay") != 0)
        return ClientRootComponent::createView(name, data, bounds);
    // Only one trace display is served at a time, so an earlier one is detached before its pointer
    // is replaced.
    if (traceDisplay)
        traceDisplay->detachClient();
    // Bounds without a width are replaced by a fixed 820 by 286.
    traceDisplay = new SonalyxTraceDisplay(bounds.getWidth() > 0 ? bounds : Rect{0, 0, 820, 286}, this);
    IView* view = traceDisplay->getView();
    if (!view)
    {
        // No host view: the display goes with its creation reference.
        traceDisplay->release();
        traceDisplay = nullptr;
    }
    return view;
}

IView* SonalyxClientComponent::createMeterView(const Rect& bounds)
{
    // The model is built with the first meter view and shared by later ones; onIdle updates it
    // from then on.
    if (!meterModel)
    {
        meterModel = makeShared<DSPKit::MeterDisplayModel>();
        meterModel->setChannelCount(1);
        meterModel->setThresholds(-12.f, -6.f);
        meterModel->setFlags(meterModel->getFlags() | DSPKit::MeterDisplayModel::kLevelBar |
                             DSPKit::MeterDisplayModel::kPeakLine);
        meterModel->setParameter(0, 0, getParameterByTag(kInputMeterTag));
        if (!meterModel->getParameter(1, 0))
            meterModel->addDefaultParameter(1, 0);
    }
    return UserControl::handOverView(new DSPKit::LevelMeterDisplay(meterModel.get(), bounds, false));
}

bool SonalyxClientComponent::setProperty(const CString& name, const Variant& value)
{
    // "pageVisible" is the only property handled here. Showing the page changes nothing, hiding it
    // ends the wizard.
    if (std::strcmp(name.str(), "pageVisible") != 0)
        return false;
    if (value.asInt() != 0)
        return true;
    if (IParameter* active = findParameter(CString("active")))
        active->setValue(Variant(int32(0)), true);
    auto* global =
        panel ? unknown_cast<Component>(static_cast<IObjectNode*>(panel->findChild(String("global"))))
              : nullptr;
    // Ending the wizard clears this flag through onActiveChanged already. It is written here only
    // if it still reads as running, for example when "active" was off beforehand.
    if (IParameter* wizard = global ? global->findParameter(CString("sonalyxwizardactive")) : nullptr)
    {
        Variant running;
        wizard->getValue(running);
        if (running.asDouble() > 0)
            wizard->setValue(Variant(int32(0)), true);
    }
    return true;
}

void SonalyxClientComponent::subscriptionLost()
{
    QX::MessageAttributes lost("SubscriptionLost");
    onSubscriptionLost(lost);
}

// The meter and the wizard's steps advance only with this tick; there is no other caller of
// pollTasks.
void SonalyxClientComponent::onIdle()
{
    if (meterModel)
        meterModel->update();
    pollTasks();
    ClientRootComponent::onIdle();
}

int32 SonalyxClientComponent::valueOf(int32 tag) const
{
    Variant value;
    // The cast is needed only because the lookup is not const; the parameter is read and not
    // changed.
    if (IParameter* parameter = const_cast<SonalyxClientComponent*>(this)->getParameterByTag(tag))
        parameter->getValue(value);
    return value.asInt();
}

void SonalyxClientComponent::setValueOf(int32 tag, double value)
{
    setWithNotification(getParameterByTag(tag), value);
}

// Handlers run before the base class hears of the change, and the writes they make can lead back
// here. Value and tag are read beforehand, so each call works with what held when it began.
bool SonalyxClientComponent::paramChanged(IParameter* parameter)
{
    Variant value;
    parameter->getValue(value);
    const int32 tag = parameter->getTag();
    const bool on = value.asDouble() > 0;
    switch (tag)
    {
    case kActiveTag:
        onActiveChanged(value.asInt());
        break;
    case kCurrentTabTag:
        // Page numbers mean different things on each tab, so a change of tab returns to page 0.
        setValueOf(kCurrentPageTag, 0);
        break;
    case kCurrentPageTag:
        enterPage(value.asInt());
        break;
    // The page buttons act when switched on; their return to off is ignored, or one press would
    // turn two pages.
    case kPageIncTag:
        if (on)
            if (IParameter* page = getParameterByTag(kCurrentPageTag))
                page->increment();
        break;
    case kPageDecTag:
        if (on)
            stepPageDown();
        break;
    case kExitWizardTag:
        if (on)
            setValueOf(kCurrentPageTag, 0);
        break;
    case kAnalyzeTag:
        startAnalysis(value.asInt());
        break;
    case kApplyDelayTag:
        applyDelay();
        break;
    case kResetDelayTag:
        resetDelay();
        break;
    default:
        // The output checks share one range of tags, and checkOutput works out the output from the
        // position in it.
        if (tag >= kFirstOutputCheckTag && tag <= kLastOutputCheckTag)
            checkOutput(tag, on);
        break;
    }
    return ClientRootComponent::paramChanged(parameter);
}

void SonalyxClientComponent::onActiveChanged(int32 value)
{
    // A real mixer is asked for once per activation: the wizard mutes its line channels.
    MixerPanel* mixer = MixerPanel::of(panel);
    if (value > 0 && mixer && snapshot.empty() && !mixer->isDemoDevice() &&
        GetAlertService().ask(String(kPrepareQuestion).getChars(), kYesNoButtons) !=
            IAlertService::kAnswerConfirm)
    {
        // Declining runs this method once more with 0. The snapshot is empty then, so nothing is
        // written back to the mixer by that pass.
        setValueOf(kActiveTag, 0);
        return;
    }
    if (value > 0)
        setValueOf(kCurrentPageTag, 0);
    else
    {
        // A step left running would route the generator again after the wizard ended.
        endTasks(false);
        restoreSnapshot();
        if (mixer)
            mixer->getWorkspace().close(kWindowClass);
    }
    auto* global =
        panel ? unknown_cast<Component>(static_cast<IObjectNode*>(panel->findChild(String("global"))))
              : nullptr;
    if (IParameter* wizard = global ? global->findParameter(CString("sonalyxwizardactive")) : nullptr)
        wizard->setValue(Variant(value), true);
    // The mixer is touched last. Setting page 0 above routes nothing, so the snapshot taken in
    // prepareMixer still holds the user's own values.
    if (value > 0 && panel)
        prepareMixer();
}

void SonalyxClientComponent::stepPageDown()
{
    // Running steps are dropped without their finish, which could otherwise turn a page after the
    // user went back.
    endTasks(false);
    // In the room analysis page 7 goes back to 5 and page 5 to 3; the system delay goes back one
    // page at a time.
    int32 page = valueOf(kCurrentPageTag) - 1;
    // Pages 4 and 6 only re-run the analysis between two stored traces: going back skips them.
    if (valueOf(kCurrentTabTag) == kRoomAnalysisTab && (page == 6 || page == 4))
        --page;
    // From page 0 the result is -1, which is not written, so the wizard stays on its first page.
    if (page >= 0)
        setValueOf(kCurrentPageTag, page);
}

void SonalyxClientComponent::enterPage(int32 page)
{
    const int32 tab = valueOf(kCurrentTabTag);
    const bool advanced = valueOf(kAnalysisTypeTag) == 1;
    if (tab == kRoomAnalysisTab)
    {
        if (page == 0)
        {
            if (traceDisplay)
                traceDisplay->clearTrace();
        }
        else if (page == 1)
        {
            // The output is read on entering page 1, so a choice made on page 0 takes effect here
            // and a later one does not until the page is entered again.
            const auto [kind, index] = readOutputChoice();
            route(kind, index);
        }
        else if ((page == 3 || page == 5 || page == 7) && advanced)
        {
            // Pages 3, 5 and 7 store into slots 0, 1 and 2: page 5 gives (5 - 3) / 2 = 1.
            if (traceDisplay)
                traceDisplay->storeTrace((page - 3) / 2);
        }
        else if (page == 4 || page == 6)
            addTask(std::make_unique<AutoAnalyzeWizardTask>(int64(GetMainLoop().getTicks()),
                                                            getParameterByTag(kAnalyzeTag)));
        return;
    }
    if (tab != kSystemDelayTab)
        return;
    if (page == 2)
    {
        // Entries 0 and 1 are main left and right, the rest the subgroups.
        const int32 entry = valueOf(kDelayReferenceListTag);
        // Reference entry 3 is subgroup index 1, that is "sub/ch2". The target list used on page 3
        // has no main entries, so its entry needs no shift.
        if (entry < 2)
            route(kMainOutput, entry);
        else
            route(kSubgroupOutput, entry - 2);
    }
    else if (page == 3)
        route(kSubgroupOutput, valueOf(kDelayTargetListTag));
}

void SonalyxClientComponent::startAnalysis(int32 value)
{
    if (value <= 0)
        return;
    const int32 tab = valueOf(kCurrentTabTag);
    int64 duration = 0;
    if (tab == kSystemDelayTab)
        duration = AnalyzeWizardTask::kSystemDelayMs;
    else if (tab == kRoomAnalysisTab && valueOf(kAnalysisTypeTag) == 1)
        duration = AnalyzeWizardTask::kAdvancedAnalysisMs;
    // No duration means that nothing is timed: on the room analysis tab only analysis type 1 gets
    // a task, and the button is left enabled for other types.
    if (duration == 0)
        return;
    addTask(std::make_unique<AnalyzeWizardTask>(int64(GetMainLoop().getTicks()), duration,
                                                getParameterByTag(kProgressTag),
                                                getParameterByTag(kCurrentPageTag)));
    // Disabled so that the button cannot start a second step beside the running one.
    if (IParameter* analyze = getParameterByTag(kAnalyzeTag))
        analyze->enable(false);
}

// Switching off mutes the generator before the routing is undone, and switching on unmutes it only
// after routing, so no signal passes through a half-made route.
void SonalyxClientComponent::checkOutput(int32 tag, bool on)
{
    if (!on)
    {
        setValueOf(kGeneratorMuteTag, 1);
        resetRouting();
        return;
    }
    // A running check switches its own toggle off first.
    endTasks(true);
    // Routing must follow the ending of the earlier check, whose toggle comes back through this
    // method and resets the generator's channel. The tags run main, subgroups, auxes: the first
    // subgroup tag plus 2 is index 2, "sub/ch3".
    if (tag < kFirstSubCheckTag)
        route(kMainOutput, tag - kFirstOutputCheckTag);
    else if (tag < kFirstAuxCheckTag)
        route(kSubgroupOutput, tag - kFirstSubCheckTag);
    else
        route(kAuxOutput, tag - kFirstAuxCheckTag);
    setValueOf(kGeneratorMuteTag, 0);
    addTask(std::make_unique<OutputCheckWizardTask>(int64(GetMainLoop().getTicks()),
                                                    getParameterByTag(kProgressTag), getParameterByTag(tag)));
}

// The reference time, the remote time and the resulting delay must all be zero or more; a single
// negative value makes the measurement count as missing.
bool SonalyxClientComponent::isDelayMeasured() const
{
    auto* self = const_cast<SonalyxClientComponent*>(this);
    return numberOf(self->getParameterByTag(kDelayTimeReferenceTag)) >= 0 &&
           numberOf(self->getParameterByTag(kDelayTimeRemoteTag)) >= 0 &&
           numberOf(self->getParameterByTag(kDelayValueTag)) >= 0;
}

// Works in one direction only: it disables the button while a measurement is missing and does not
// enable it afterwards.
void SonalyxClientComponent::updateApplyDelay()
{
    IParameter* apply = getParameterByTag(kApplyDelayTag);
    if (apply && !isDelayMeasured())
        apply->enable(false);
}

void SonalyxClientComponent::onParamPacket(const QX::ParamPacket& packet)
{
    ClientRootComponent::onParamPacket(packet);
    // Comes after the base class, so that the check sees the values as the packet left them.
    updateApplyDelay();
}

void SonalyxClientComponent::onSynchronize(QX::MessageAttributes& message)
{
    ClientRootComponent::onSynchronize(message);
    updateApplyDelay();
}

void SonalyxClientComponent::applyDelay()
{
    // A failed measurement (-1) is no delay to write into the mixer.
    if (!panel || !isDelayMeasured())
        return;
    IParameter* value = getParameterByTag(kDelayValueTag);
    // Target entry 0 writes "sub/ch1/subdelay". The delay is not part of the snapshot, so it stays
    // in the mixer after the wizard ends.
    setAt(*panel, channelPath("sub", valueOf(kDelayTargetListTag) + 1) + "/subdelay", numberOf(value));
}

void SonalyxClientComponent::resetDelay()
{
    if (!panel)
        return;
    // Sets the delay of every subgroup the mixer has to zero, not just that of the chosen target.
    const int32 subgroups = countChannels(*panel, "sub");
    for (int32 sub = 1; sub <= subgroups; ++sub)
        setAt(*panel, channelPath("sub", sub) + "/subdelay", 0.0);
}

std::pair<int32, int32> SonalyxClientComponent::readOutputChoice() const
{
    String text;
    if (IParameter* list = const_cast<SonalyxClientComponent*>(this)->getParameterByTag(kOutputListTag))
        list->getString(text);
    // The choice is taken from the entry's text, not its position. Text that starts with neither
    // "Sub" nor "Aux" counts as the main output with index -1.
    const std::string entry = text.toUtf8();
    int32 kind = kMainOutput;
    if (entry.rfind("Sub", 0) == 0)
        kind = kSubgroupOutput;
    else if (entry.rfind("Aux", 0) == 0)
        kind = kAuxOutput;
    else
        return {kMainOutput, -1};
    // The number starts at the fifth character: "Aux 12" gives 12 and index 11. An entry without a
    // number gives index -1, which route refuses for subgroups and auxes.
    const int32 number = entry.size() > 4 ? std::atoi(entry.c_str() + 4) : 0;
    return {kind, number - 1};
}

void SonalyxClientComponent::prepareMixer()
{
    if (!panel)
        return;
    // Must come before the first write below. An existing snapshot is kept, because a new one
    // would record the wizard's own settings as the user's.
    if (snapshot.empty())
        takeSnapshot();
    // The source is found by its text, as its position depends on the mixer's list; without a
    // "Talkback" entry, entry 0 is set.
    if (IParameter* list = parameterAt(*panel, "mastersection/digroute7source"))
    {
        Variant last;
        list->getMax(last);
        int32 talkback = 0;
        for (int32 entry = 0; entry <= last.asInt(); ++entry)
        {
            String text;
            list->toString(text, Variant(entry));
            if (text.toUtf8() == "Talkback")
                talkback = entry;
        }
        setWithNotification(list, talkback);
    }
    for (const char* flag : kTalkFlags)
        setAt(*panel, std::string("mastersection/") + flag, 0);
    const int32 lines = countChannels(*panel, "line");
    for (int32 line = 1; line <= lines; ++line)
        setAt(*panel, channelPath("line", line) + "/mute", 1);
    setAt(*panel, "talkback/ch1/lr", 0);
}

// Whatever prepareMixer and route write has to be listed here, or it stays changed after the
// wizard. A new write in either of them needs its path added.
void SonalyxClientComponent::takeSnapshot()
{
    snapshot.clear();
    std::vector<std::string> paths{"mastersection/digroute7source", "talkback/ch1/lr", "main/ch1/volume"};
    for (const char* flag : kTalkFlags)
        paths.push_back(std::string("mastersection/") + flag);
    const int32 lines = countChannels(*panel, "line");
    for (int32 line = 1; line <= lines; ++line)
        paths.push_back(channelPath("line", line) + "/mute");
    for (const char* group : {"sub", "aux"})
    {
        const int32 channels = countChannels(*panel, group);
        for (int32 channel = 1; channel <= channels; ++channel)
            for (const char* id : kBusParameters)
                paths.push_back(channelPath(group, channel) + "/" + id);
    }
    // The generator's channel is taken with all its storable parameters, since resetRouting sets
    // the channel back to defaults. Its mute may be listed twice, with the same value both times.
    if (ConsoloComponent* generator = nodeAt(*panel, kGeneratorChannel))
        collectStorable(*generator, kGeneratorChannel, paths);
    // Paths this mixer does not have are left out, so one list serves different models.
    for (const std::string& path : paths)
        if (IParameter* parameter = parameterAt(*panel, path))
        {
            Variant value;
            parameter->getValue(value);
            snapshot.emplace_back(path, value);
        }
}

void SonalyxClientComponent::restoreSnapshot()
{
    // The snapshot is emptied before anything is written, so a second call, such as the
    // destructor's after the wizard has ended, writes nothing. Without a panel the values are
    // discarded.
    const auto remembered = std::move(snapshot);
    snapshot.clear();
    if (!panel)
        return;
    for (const auto& [path, value] : remembered)
        if (IParameter* parameter = parameterAt(*panel, path))
            parameter->setValue(value, true);
}

void SonalyxClientComponent::resetRouting()
{
    ConsoloComponent* generator = panel ? nodeAt(*panel, kGeneratorChannel) : nullptr;
    if (!generator)
        return;
    generator->resetToDefaults(1, true, nullptr);
    // Switched off explicitly whatever the reset left there, so that the generator does not reach
    // the main mix beside the chosen output.
    setWithNotification(generator->findParameter(CString("lr")), 0);
}

void SonalyxClientComponent::route(int32 kind, int32 index)
{
    ConsoloComponent* generator = panel ? nodeAt(*panel, kGeneratorChannel) : nullptr;
    if (!generator)
        return;
    // Each route starts from a reset channel, so the sends and pan of the previous output do not
    // linger and only one output is fed.
    resetRouting();
    auto setOnGenerator = [generator](const std::string& id, double value)
    { setWithNotification(generator->findParameter(CString(id.c_str())), value); };
    setOnGenerator("volume", 0.0);
    setOnGenerator("digitalin", 1);
    if (kind == kSubgroupOutput)
    {
        // An index out of range ends here with the generator's channel reset and assigned to no
        // output.
        if (index < 0 || index >= kSubgroups)
            return;
        setOnGenerator("sub" + std::to_string(index + 1), 1);
        // Pan picks the side of a subgroup pair: "sub1" and "sub3" get 0, "sub2" and "sub4" get 1.
        setOnGenerator("pan", index % 2);
        const std::string sub = channelPath("sub", index + 1);
        setAt(*panel, sub + "/volume", kOutputLevelDb);
        // Keeps the subgroup out of the main mix, so that it is heard on its own output only.
        setAt(*panel, sub + "/sub2main", 0);
        setAt(*panel, sub + "/mute", 0);
        return;
    }
    if (kind == kAuxOutput)
    {
        if (index < 0)
            return;
        const std::string aux = channelPath("aux", index + 1);
        setAt(*panel, aux + "/volume", kOutputLevelDb);
        int32 send = index;
        // On a linked pair the pan chooses the side and the master's send carries the level. For
        // index 3, "aux/ch4", the pair is 1 and "aux34_pan" is set to 1; if that channel is not
        // the link master, 3 ^ 1 = 2 and the level goes to "aux3".
        if (numberOf(parameterAt(*panel, aux + "/link")) > 0)
        {
            const int32 pair = index / 2;
            setOnGenerator("aux" + std::to_string(2 * pair + 1) + std::to_string(2 * pair + 2) + "_pan",
                           index % 2);
            if (!(numberOf(parameterAt(*panel, aux + "/linkmaster")) > 0))
                send = index ^ 1;
        }
        setOnGenerator("aux" + std::to_string(send + 1), kAuxSendLevel);
        return;
    }
    setOnGenerator("lr", 1);
    // For the main output the index itself is the pan: reference entries 0 and 1 are left and
    // right, while a choice from the output list gives -1.
    setOnGenerator("pan", double(index));
    setAt(*panel, "main/ch1/volume", kOutputLevelDb);
}

void SonalyxClientComponent::addTask(std::unique_ptr<SonalyxWizardTask> task)
{
    tasks.push_back(std::move(task));
}

void SonalyxClientComponent::endTasks(bool finish)
{
    // Finishing may start new steps (a page turned); those stay.
    auto ending = std::move(tasks);
    tasks.clear();
    for (auto& task : ending)
    {
        // Without finish the tasks are simply destroyed and their closing writes do not happen.
        if (finish)
            task->finish();
        task.reset();
    }
}

void SonalyxClientComponent::pollTasks()
{
    const int64 now = int64(GetMainLoop().getTicks());
    // One time is used for the whole pass. The size is read again each round, because a finishing
    // task can add or end others.
    for (std::size_t i = 0; i < tasks.size();)
    {
        if (!tasks[i]->poll(now))
        {
            ++i;
            continue;
        }
        // The task leaves the list before it finishes, since finish can change the list through
        // paramChanged. The next task moves into its place, so the index does not advance.
        std::unique_ptr<SonalyxWizardTask> done = std::move(tasks[i]);
        tasks.erase(tasks.begin() + std::ptrdiff_t(i));
        done->finish();
    }
}

void SonalyxClientComponent::traceDisplayGone(SonalyxTraceDisplay* display)
{
    // A display that was already replaced may report late; the pointer to its successor must
    // survive that.
    if (display == traceDisplay)
        traceDisplay = nullptr;
}

void SonalyxClientComponent::addSpectrumComponent(SonalyxSpectrumComponent* spectrum)
{
    if (!spectrum)
        return;
    if (SonalyxClientComponent* earlier = spectrum->getClient(); earlier && earlier != this)
    {
        // Both calls run while the spectrum still names its earlier client. Removal clears that
        // link, and only then is this client set.
        spectrum->updateSubscription(true);
        earlier->removeSpectrumComponent(spectrum);
    }
    spectrum->setClient(this);
    // Adding a spectrum again does not list it twice, or it would receive each payload twice.
    if (std::find(spectra.begin(), spectra.end(), spectrum) == spectra.end())
        spectra.push_back(spectrum);
}

void SonalyxClientComponent::removeSpectrumComponent(SonalyxSpectrumComponent* spectrum)
{
    auto found = std::find(spectra.begin(), spectra.end(), spectrum);
    if (found == spectra.end())
        return;
    spectra.erase(found);
    // The link is cleared only if it still points here, so a spectrum that has moved to another
    // client keeps its new one.
    if (spectrum->getClient() == this)
        spectrum->setClient(nullptr);
}

void SonalyxClientComponent::requestSpectrum(int32 port, bool on)
{
    if (port < 0)
        return;
    auto found = std::find_if(activePorts.begin(), activePorts.end(),
                              [port](const ActivePort& active) { return active.port == port; });
    if (on)
    {
        // Requests are counted per port: three spectra on one port send a single
        // "SubscribeSpectrum", and later ones only raise the count.
        if (found != activePorts.end())
        {
            found->count++;
            return;
        }
        sendSpectrumRequest("SubscribeSpectrum", port);
        activePorts.push_back({port, 1});
        return;
    }
    // Switching off a port that was not requested sends nothing and cannot take a count below
    // zero.
    if (found == activePorts.end())
        return;
    // The server is told to stop only when the last user of the port has left, and the entry goes
    // with it.
    if (--found->count < 1)
    {
        sendSpectrumRequest("UnsubscribeSpectrum", port);
        activePorts.erase(found);
    }
}

int32 SonalyxClientComponent::countSubscriptions(int32 port) const
{
    auto found = std::find_if(activePorts.begin(), activePorts.end(),
                              [port](const ActivePort& active) { return active.port == port; });
    return found == activePorts.end() ? 0 : found->count;
}

void SonalyxClientComponent::sendSpectrumRequest(const char* id, int32 port)
{
    QX::MessageAttributes message(id);
    message.setInt64("audioPortIndex", port);
    sendSpectrumMessage(message);
}

void SonalyxClientComponent::sendSpectrumMessage(QX::MessageAttributes& message)
{
    sendMessage(message);
}

void SonalyxClientComponent::notify(ISubject* subject, IMessage& message)
{
    // "StartRoomAnalysis" goes on to the base class after the channel is focused, whereas the
    // spectrum reply below ends here. Both count only without a subject.
    if (!subject && std::strcmp(message.getID().str(), "StartRoomAnalysis") == 0)
        selectAnalysedChannel();
    if (!subject && std::strcmp(message.getID().str(), "SubscribeSpectrumReply") == 0)
    {
        // A spectrum may leave while it reads the reply.
        const std::vector<SonalyxSpectrumComponent*> attached = spectra;
        // The walk uses a copy, and each spectrum is looked up in the live list first, because an
        // earlier one's reply may have removed it.
        for (SonalyxSpectrumComponent* spectrum : attached)
            if (std::find(spectra.begin(), spectra.end(), spectrum) != spectra.end())
                spectrum->notify(nullptr, message);
        return;
    }
    ClientRootComponent::notify(subject, message);
}

void SonalyxClientComponent::receivePayload(uint32 subtype, const void* payload, std::size_t length)
{
    if (subtype == SonalyxPayload::kTraceGridCode || subtype == SonalyxPayload::kTraceDataCode)
    {
        // Trace data that arrives while no trace display is open is dropped and not kept for a
        // later one.
        if (traceDisplay)
            traceDisplay->receivePayload(subtype, payload, length);
        return;
    }
    // Other subtypes are ignored before they reach a spectrum.
    if (subtype != SonalyxPayload::kSpectrumChunkCode && subtype != SonalyxPayload::kCompactSpectrumCode)
        return;
    for (SonalyxSpectrumComponent* spectrum : spectra)
        spectrum->receivePayload(subtype, payload, length);
}

void SonalyxClientComponent::onBinaryPacket(const QX::Packet& packet)
{
    // The size is compared before the cast, since only a packet of exactly this size is read as a
    // BinaryPacket.
    if (packet.size != QX::kBinaryPacketWireSize)
        return;
    const auto& binary = static_cast<const QX::BinaryPacket&>(packet);
    receivePayload(binary.subtype, binary.body, binary.bodyLength);
}

} // namespace Vantorin::Quillon
