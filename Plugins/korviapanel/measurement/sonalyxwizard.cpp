/*
 * Runs the wizard as a chain of reactions: paramChanged() takes a changed client parameter and
 * picks a page turn, a timed step, a delay write or an output check. Its writes notify, so one
 * reaction can lead to the next: a finished step turns the page, and entering that page may store
 * a trace or route the generator. Activation saves the mixer's values in a snapshot before
 * prepareMixer() changes them; ending stops the steps first and then writes the snapshot back.
 * Mixer parameters are looked up again for each write, and those not found are skipped.
 */
#include "Plugins/korviapanel/measurement/sonalyxwizard.h"

#include "Plugins/korviapanel/measurement/sonalyxclientcomponent.h"
#include "Plugins/korviapanel/measurement/sonalyxtracemodel.h"
#include "Plugins/korviapanel/measurement/sonalyxwizardtask.h"
#include "Plugins/korviapanel/model/mixerpanel.h"
#include "Plugins/korviapanel/model/panelworkspace.h"
#include "componenttree/client/controlpanel.h"
#include "componenttree/model/channelcomponent.h"
#include "componenttree/model/channelinspector.h"
#include "platform/zykgui/dialogs/ialertservice.h"
#include "platform/zykgui/zykgui.h"
#include "platform/zyksystem/imainloop.h"
#include "platform/zyksystem/zyksystem.h"

#include <cstdlib>

namespace Vantorin::Quillon
{

using namespace Zyk;

namespace
{

using QX::ConsoloComponent;
using enum SonalyxClientComponent::WizardTag;

// The line channel that receives the generator (its digital input carries the generator's
// output port 0).
constexpr const char* kGeneratorChannel = "line/ch1";
constexpr double kOutputLevelDb = -10.0;
constexpr int32 kYesNoButtons = 0;
constexpr const char* kPrepareQuestion =
    "The room analysis will change the mixer's routing and mute the line channels. Continue?";
constexpr double kAuxSendLevel = 0.7;
constexpr int32 kSubgroups = 4;

// The talkback's routing flags that the wizard clears ("talk_main" stays as it is).
constexpr const char* kTalkFlags[] = {"talkpressed", "talk_1_2",  "talk_3_8", "talk_9_14",
                                      "talk_3_6",    "talk_7_10", "talk_3_4", "talk_5_6"};
// What the routing touches on each subgroup, aux and main.
constexpr const char* kBusParameters[] = {"volume", "mute", "sub2main"};

// The number counts from 1 while the wizard's indexes count from 0, so callers with an index add
// 1: index 2 of "sub" becomes "sub/ch3".
std::string channelPath(const char* group, int32 number)
{
    return std::string(group) + "/ch" + std::to_string(number);
}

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
    if (!parameter)
        return;
    // Halves round away from zero: 1.5 becomes 2 and -1.5 becomes -2, where the bare cast would
    // cut them to 1 and -1.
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
    // The node's own parameters come first, then its children with their names added to the
    // prefix, so that a path can be looked up again from the panel.
    for (int32 i = 0; i < node.getParams().count(); ++i)
    {
        IParameter* parameter = node.getParams().at(i);
        if (parameter->getState(ConsoloComponent::kStorable))
            paths.push_back(prefix + "/" + parameter->getName().str());
    }
    for (int32 i = 0; i < node.countChildren(); ++i)
    {
        ObjectNode* child = node.getChild(i);
        if (child && child->isKindOf(ConsoloComponent::kClass))
            collectStorable(*static_cast<ConsoloComponent*>(child), prefix + "/" + child->getName().toUtf8(),
                            paths);
    }
}

int32 countChannels(ConsoloComponent& root, const char* group)
{
    ObjectNode* node = root.lookupChild(String(group));
    return node ? node->countChildren() : 0;
}

} // namespace

SonalyxWizard::SonalyxWizard(SonalyxClientComponent& client) : client(client) {}

SonalyxWizard::~SonalyxWizard()
{
    // Dropped steps do not finish, but their destructors still write the progress parameter, so
    // the client's parameters must still exist here. Restoring also needs the client to answer
    // getPanel().
    tasks.clear();
    restoreSnapshot();
}

void SonalyxWizard::leavePanel()
{
    // Dropped, not written back: the paths are relative, so a later restore would put this mixer's
    // values on whatever panel is linked then.
    snapshot.clear();
    // The window shows the client, which no longer drives that panel's mixer.
    if (PanelWorkspace* windows = workspace(); windows && windows->find(kWindowClass))
        windows->close(kWindowClass);
}

IParameter* SonalyxWizard::parameterByTag(int32 tag) const
{
    return client.getParameterByTag(tag);
}

QX::ControlPanel* SonalyxWizard::panel() const
{
    return client.getPanel();
}

PanelWorkspace* SonalyxWizard::workspace() const
{
    MixerPanel* mixer = MixerPanel::of(panel());
    return mixer ? &mixer->getWorkspace() : nullptr;
}

IParameter* SonalyxWizard::wizardButton() const
{
    auto* global =
        panel() ? unknown_cast<Component>(static_cast<IObjectNode*>(panel()->findChild(String("global"))))
                : nullptr;
    return global ? global->findParameter(CString("sonalyxwizardactive")) : nullptr;
}

void SonalyxWizard::pageHidden()
{
    setValueOf(kActiveTag, 0);
    if (IParameter* wizard = wizardButton())
    {
        Variant running;
        wizard->getValue(running);
        if (running.asDouble() > 0)
            wizard->setValue(Variant(int32(0)), true);
    }
}

void SonalyxWizard::paramChanged(IParameter* changed)
{
    Variant value;
    changed->getValue(value);
    const int32 tag = changed->getTag();
    const bool on = value.asDouble() > 0;
    // The page and exit buttons act on values above 0 only, so their return to 0 changes nothing.
    // An output check takes both: on starts the noise, off silences it.
    switch (tag)
    {
    case kActiveTag:
        onActiveChanged(value.asInt());
        break;
    case kCurrentTabTag:
        setValueOf(kCurrentPageTag, 0);
        break;
    case kCurrentPageTag:
        enterPage(value.asInt());
        break;
    case kPageIncTag:
        if (on)
            if (IParameter* page = parameterByTag(kCurrentPageTag))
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
        if (tag >= kFirstOutputCheckTag && tag <= kLastOutputCheckTag)
            checkOutput(tag, on);
        break;
    }
}

void SonalyxWizard::onWizardButton(int32 value)
{
    // The wizard writes the button itself as it starts and ends: only a change that disagrees
    // with "active" is the user's.
    const bool running = valueOf(kActiveTag) > 0;
    if (value > 0 && !running)
    {
        setValueOf(kActiveTag, 1);
        // "active" is read again because the write can be undone while it is being handled: a
        // refused question in onActiveChanged() sets it back to 0, and then no window opens.
        if (PanelWorkspace* windows = workspace(); windows && valueOf(kActiveTag) > 0)
            windows->open(kWindowClass, &client);
    }
    else if (value <= 0 && running)
        setValueOf(kActiveTag, 0);
}

void SonalyxWizard::selectAnalysedChannel()
{
    auto* inspector = panel() ? unknown_cast<QX::ChannelInspector>(
                                    static_cast<IObjectNode*>(panel()->findChild(String(kInspectorName))))
                              : nullptr;
    if (!inspector)
        return;
    // The choice counts from 0 and the channels from 1: "Sub 3" gives index 2 and focuses
    // "sub/ch3". Main is "main/ch1" whatever the index.
    const auto [kind, index] = readOutputChoice();
    const std::string path = kind == kMainOutput       ? std::string("main/ch1")
                             : kind == kSubgroupOutput ? channelPath("sub", index + 1)
                                                       : channelPath("aux", index + 1);
    auto* channel = unknown_cast<QX::ChannelComponent>(
        static_cast<IObjectNode*>(panel()->lookupChild(String(path.c_str()))));
    if (channel && inspector->containsChannel(channel))
        inspector->setFocusChannel(channel);
}

int32 SonalyxWizard::valueOf(int32 tag) const
{
    Variant value;
    if (IParameter* parameter = parameterByTag(tag))
        parameter->getValue(value);
    return value.asInt();
}

void SonalyxWizard::setValueOf(int32 tag, double value)
{
    setWithNotification(parameterByTag(tag), value);
}

void SonalyxWizard::onActiveChanged(int32 value)
{
    // A real mixer is asked for once per activation: the wizard mutes its line channels.
    MixerPanel* mixer = MixerPanel::of(panel());
    if (value > 0 && mixer && snapshot.empty() && !mixer->isDemoDevice() &&
        GetAlertService().ask(String(kPrepareQuestion).getChars(), kYesNoButtons) !=
            IAlertService::kAnswerConfirm)
    {
        // Refusing takes the activation back. The mixer has not been prepared and the snapshot is
        // still empty, so the next activation asks again.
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
    // By now "active" agrees with this value, so onWizardButton() takes the button's change as the
    // wizard's own report and starts nothing.
    if (IParameter* wizard = wizardButton())
        wizard->setValue(Variant(value), true);
    if (value > 0 && panel())
        prepareMixer();
}

void SonalyxWizard::stepPageDown()
{
    endTasks(false);
    // From page 7 this gives 6, skipped to 5; from page 5 it gives 4, skipped to 3. From page 0 it
    // gives -1, which is not written.
    int32 page = valueOf(kCurrentPageTag) - 1;
    // Pages 4 and 6 only re-run the analysis between two stored traces: going back skips them.
    if (valueOf(kCurrentTabTag) == kRoomAnalysisTab && (page == 6 || page == 4))
        --page;
    if (page >= 0)
        setValueOf(kCurrentPageTag, page);
}

// In an advanced room analysis page 4 waits 300 ms and switches "analyze" on, startAnalysis() then
// runs a 5000 ms step, and its end turns to page 5, which stores the trace; pages 6 and 7 work the
// same way. Pages 3, 5 and 7 store with n = 0, 1 and 2, so coming back to page 5 keeps the first
// trace and replaces what followed it.
void SonalyxWizard::enterPage(int32 page)
{
    const int32 tab = valueOf(kCurrentTabTag);
    const bool advanced = valueOf(kAnalysisTypeTag) == 1;
    if (tab == kRoomAnalysisTab)
    {
        if (page == 0)
            client.getTraceModel().clearTrace();
        else if (page == 1)
        {
            const auto [kind, index] = readOutputChoice();
            route(kind, index);
        }
        else if ((page == 3 || page == 5 || page == 7) && advanced)
            client.getTraceModel().storeTrace((page - 3) / 2);
        else if (page == 4 || page == 6)
            addTask(std::make_unique<AutoAnalyzeWizardTask>(int64(GetMainLoop().getTicks()),
                                                            parameterByTag(kAnalyzeTag)));
        return;
    }
    if (tab != kSystemDelayTab)
        return;
    if (page == 2)
    {
        // Entries 0 and 1 are main left and right, the rest the subgroups.
        const int32 entry = valueOf(kDelayReferenceListTag);
        // Entry 3 is subgroup index 1, that is "sub/ch2". The target list on page 3 has no main
        // entries, so its value is the index itself.
        if (entry < 2)
            route(kMainOutput, entry);
        else
            route(kSubgroupOutput, entry - 2);
    }
    else if (page == 3)
        route(kSubgroupOutput, valueOf(kDelayTargetListTag));
}

void SonalyxWizard::startAnalysis(int32 value)
{
    if (value <= 0)
        return;
    const int32 tab = valueOf(kCurrentTabTag);
    int64 duration = 0;
    if (tab == kSystemDelayTab)
        duration = AnalyzeWizardTask::kSystemDelayMs;
    else if (tab == kRoomAnalysisTab && valueOf(kAnalysisTypeTag) == 1)
        duration = AnalyzeWizardTask::kAdvancedAnalysisMs;
    // Duration 0 means no timed step: a room analysis that is not advanced, or the output check
    // tab, gets no automatic page turn from here.
    if (duration == 0)
        return;
    addTask(std::make_unique<AnalyzeWizardTask>(int64(GetMainLoop().getTicks()), duration,
                                                parameterByTag(kProgressTag),
                                                parameterByTag(kCurrentPageTag)));
    if (IParameter* analyze = parameterByTag(kAnalyzeTag))
        analyze->enable(false);
}

void SonalyxWizard::checkOutput(int32 tag, bool on)
{
    if (!on)
    {
        // Reached from the user and from the step's finish(), which switches the toggle off after
        // 3000 ms. The noise is muted before its route is taken away.
        setValueOf(kGeneratorMuteTag, 1);
        resetRouting();
        return;
    }
    // A running check switches its own toggle off first.
    endTasks(true);
    if (tag < kFirstSubCheckTag)
        route(kMainOutput, tag - kFirstOutputCheckTag);
    else if (tag < kFirstAuxCheckTag)
        route(kSubgroupOutput, tag - kFirstSubCheckTag);
    else
        route(kAuxOutput, tag - kFirstAuxCheckTag);
    // Unmuted only after routing, so that the noise does not sound on the output of an earlier
    // route.
    setValueOf(kGeneratorMuteTag, 0);
    addTask(std::make_unique<OutputCheckWizardTask>(int64(GetMainLoop().getTicks()),
                                                    parameterByTag(kProgressTag), parameterByTag(tag)));
}

bool SonalyxWizard::isDelayMeasured() const
{
    // Zero counts as measured; one negative value among the three is enough to fail.
    return numberOf(parameterByTag(kDelayTimeReferenceTag)) >= 0 &&
           numberOf(parameterByTag(kDelayTimeRemoteTag)) >= 0 &&
           numberOf(parameterByTag(kDelayValueTag)) >= 0;
}

void SonalyxWizard::updateApplyDelay()
{
    IParameter* apply = parameterByTag(kApplyDelayTag);
    // This can only disable: with a valid measurement the enabled state is left as it is.
    if (apply && !isDelayMeasured())
        apply->enable(false);
}

void SonalyxWizard::applyDelay()
{
    // A failed measurement (-1) is no delay to write into the mixer.
    if (!panel() || !isDelayMeasured())
        return;
    IParameter* value = parameterByTag(kDelayValueTag);
    // Target entry 1 writes "sub/ch2/subdelay". That parameter is not in the snapshot, so the
    // delay stays on the mixer when the wizard ends.
    setAt(*panel(), channelPath("sub", valueOf(kDelayTargetListTag) + 1) + "/subdelay", numberOf(value));
}

void SonalyxWizard::resetDelay()
{
    if (!panel())
        return;
    const int32 subgroups = countChannels(*panel(), "sub");
    for (int32 sub = 1; sub <= subgroups; ++sub)
        setAt(*panel(), channelPath("sub", sub) + "/subdelay", 0.0);
}

std::pair<int32, int32> SonalyxWizard::readOutputChoice() const
{
    String text;
    if (IParameter* list = parameterByTag(kOutputListTag))
        list->getString(text);
    const std::string entry = text.toUtf8();
    int32 kind = kMainOutput;
    if (entry.rfind("Sub", 0) == 0)
        kind = kSubgroupOutput;
    else if (entry.rfind("Aux", 0) == 0)
        kind = kAuxOutput;
    else
        return {kMainOutput, -1};
    // The number starts after three letters and a space: "Aux 12" reads 12 and returns index 11. A
    // bare "Aux" is too short, counts as 0 and returns -1, for which route() assigns no output.
    const int32 number = entry.size() > 4 ? std::atoi(entry.c_str() + 4) : 0;
    return {kind, number - 1};
}

void SonalyxWizard::prepareMixer()
{
    if (!panel())
        return;
    // Activating again while a snapshot is held must not take another: the mixer is already
    // changed, and the values from before the wizard would be lost.
    if (snapshot.empty())
        takeSnapshot();
    // The source is found by its text, over the entries up to and including the maximum; without a
    // "Talkback" entry the list is set to 0.
    if (IParameter* list = parameterAt(*panel(), "mastersection/digroute7source"))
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
        setAt(*panel(), std::string("mastersection/") + flag, 0);
    const int32 lines = countChannels(*panel(), "line");
    for (int32 line = 1; line <= lines; ++line)
        setAt(*panel(), channelPath("line", line) + "/mute", 1);
    setAt(*panel(), "talkback/ch1/lr", 0);
}

// Needs a linked panel and must run before the first write to the mixer. A parameter that
// prepareMixer() or route() changes has to be listed here, or it is not put back; line/ch1 is
// collected whole because resetRouting() returns it to its defaults.
void SonalyxWizard::takeSnapshot()
{
    snapshot.clear();
    std::vector<std::string> paths{"mastersection/digroute7source", "talkback/ch1/lr", "main/ch1/volume"};
    for (const char* flag : kTalkFlags)
        paths.push_back(std::string("mastersection/") + flag);
    const int32 lines = countChannels(*panel(), "line");
    for (int32 line = 1; line <= lines; ++line)
        paths.push_back(channelPath("line", line) + "/mute");
    for (const char* group : {"sub", "aux"})
    {
        const int32 channels = countChannels(*panel(), group);
        for (int32 channel = 1; channel <= channels; ++channel)
            for (const char* id : kBusParameters)
                paths.push_back(channelPath(group, channel) + "/" + id);
    }
    if (ConsoloComponent* generator = nodeAt(*panel(), kGeneratorChannel))
        collectStorable(*generator, kGeneratorChannel, paths);
    // Paths that the mixer lacks are left out. line/ch1/mute can come up twice, from the line loop
    // and from collectStorable(), but both entries read the same value.
    for (const std::string& path : paths)
        if (IParameter* parameter = parameterAt(*panel(), path))
        {
            Variant value;
            parameter->getValue(value);
            snapshot.emplace_back(path, value);
        }
}

void SonalyxWizard::restoreSnapshot()
{
    // The snapshot is emptied before the first write, so a reaction to these writes finds nothing
    // to restore again. Without a panel the values are dropped.
    const auto remembered = std::move(snapshot);
    snapshot.clear();
    if (!panel())
        return;
    for (const auto& [path, value] : remembered)
        if (IParameter* parameter = parameterAt(*panel(), path))
            parameter->setValue(value, true);
}

void SonalyxWizard::resetRouting()
{
    ConsoloComponent* generator = panel() ? nodeAt(*panel(), kGeneratorChannel) : nullptr;
    if (!generator)
        return;
    // Only line/ch1 is reset; the bus volumes and mutes that route() wrote stay until
    // restoreSnapshot(). "lr" is cleared after the defaults, which could otherwise switch it on
    // again.
    generator->resetToDefaults(1, true, nullptr);
    setWithNotification(generator->findParameter(CString("lr")), 0);
}

void SonalyxWizard::route(int32 kind, int32 index)
{
    ConsoloComponent* generator = panel() ? nodeAt(*panel(), kGeneratorChannel) : nullptr;
    if (!generator)
        return;
    // The reset removes the previous output's assignment, which would otherwise stay beside the
    // new one. An index refused below returns after this, with no output assigned.
    resetRouting();
    auto setOnGenerator = [generator](const std::string& id, double value)
    { setWithNotification(generator->findParameter(CString(id.c_str())), value); };
    setOnGenerator("volume", 0.0);
    setOnGenerator("digitalin", 1);
    if (kind == kSubgroupOutput)
    {
        if (index < 0 || index >= kSubgroups)
            return;
        setOnGenerator("sub" + std::to_string(index + 1), 1);
        // Index 2 sets "sub3" with pan 0, index 3 sets "sub4" with pan 1.
        setOnGenerator("pan", index % 2);
        const std::string sub = channelPath("sub", index + 1);
        // The level is set before the mute opens, so the subgroup does not sound at its earlier
        // volume.
        setAt(*panel(), sub + "/volume", kOutputLevelDb);
        setAt(*panel(), sub + "/sub2main", 0);
        setAt(*panel(), sub + "/mute", 0);
        return;
    }
    if (kind == kAuxOutput)
    {
        if (index < 0)
            return;
        const std::string aux = channelPath("aux", index + 1);
        setAt(*panel(), aux + "/volume", kOutputLevelDb);
        int32 send = index;
        // On a linked pair the pan picks the side and the send sits on the link master. For index
        // 3 (aux/ch4) the pair is 1 and "aux34_pan" becomes 1; if aux/ch4 is not the master, 3 ^ 1
        // = 2 moves the send to "aux3".
        if (numberOf(parameterAt(*panel(), aux + "/link")) > 0)
        {
            const int32 pair = index / 2;
            setOnGenerator("aux" + std::to_string(2 * pair + 1) + std::to_string(2 * pair + 2) + "_pan",
                           index % 2);
            if (!(numberOf(parameterAt(*panel(), aux + "/linkmaster")) > 0))
                send = index ^ 1;
        }
        setOnGenerator("aux" + std::to_string(send + 1), kAuxSendLevel);
        return;
    }
    setOnGenerator("lr", 1);
    setOnGenerator("pan", double(index));
    setAt(*panel(), "main/ch1/volume", kOutputLevelDb);
}

void SonalyxWizard::addTask(std::unique_ptr<SonalyxWizardTask> task)
{
    tasks.push_back(std::move(task));
}

void SonalyxWizard::endTasks(bool finish)
{
    // Finishing may start new steps (a page turned); those stay.
    auto ending = std::move(tasks);
    tasks.clear();
    for (auto& task : ending)
    {
        if (finish)
            task->finish();
        task.reset();
    }
}

void SonalyxWizard::pollTasks()
{
    const int64 now = int64(GetMainLoop().getTicks());
    for (std::size_t i = 0; i < tasks.size();)
    {
        if (!tasks[i]->poll(now))
        {
            ++i;
            continue;
        }
        // Taken out of the list before finish(), which can lead back to addTask() or endTasks()
        // and change the list. The index stays, since erase moves the next step into its place. A
        // step added meanwhile is polled in this same loop, but has only just started.
        std::unique_ptr<SonalyxWizardTask> done = std::move(tasks[i]);
        tasks.erase(tasks.begin() + std::ptrdiff_t(i));
        done->finish();
    }
}

} // namespace Vantorin::Quillon
