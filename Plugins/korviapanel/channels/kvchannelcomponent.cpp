/*
 * Runs one mixer channel: ties its parameters to what its views show, to its linked partner, to
 * the mixer's global settings and to the editor windows. Values arrive through paramChanged and
 * notify, the start and end of an edit through paramEdit, and view commands through
 * interpretCommand, which ends in invokeMethod. updatePropertyStates mirrors the state that forms
 * bind into formParams. The edit display and the meter model are guarded by one mutex, released
 * before propertyChanged is signalled. In initialize the base comes first, because the icon lists
 * use the parameters it binds.
 */
#include "Plugins/korviapanel/channels/kvchannelcomponent.h"

#include "Plugins/korviapanel/channels/kvchannelicons.h"
#include "Plugins/korviapanel/model/mixerpanel.h"
#include "Plugins/korviapanel/model/panelworkspace.h"
#include "Plugins/korviapanel/presets/kvpresetclipboard.h"
#include "Plugins/korviapanel/presets/kvpresetmediator.h"
#include "Plugins/korviapanel/setup/kvmixersettings.h"

#include "componenttree/client/clientroot.h"
#include "dspkit/meterdisplaymodel.h"
#include "framework/components/aliasparam.h"
#include "framework/components/imageprovider.h"
#include "framework/components/runtimeenvironment.h"
#include "framework/components/stringparam.h"
#include "framework/core/messaging/message.h"
#include "platform/base/iparamtypes.h"
#include "platform/zykgui/commands/commandmsg.h"
#include "platform/zykgui/themes/theme.h"
#include "platform/zykgui/views/graphics.h"
#include "platform/zykgui/windows/window.h"
#include "platform/zyksystem/imainloop.h"
#include "platform/zyksystem/iobjecttable.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/variant.h"

#include <string>

namespace Vantorin::Quillon
{

using namespace Zyk;

ZYK_DEFINE_CLASS_ABSTRACT(KVChannelComponent, QX::ChannelComponent)

namespace
{

const MethodDefinition kChannelMethods[] = {{"select", nullptr, nullptr},
                                            {"openGeqChannel", nullptr, nullptr},
                                            {"openFxEditor", nullptr, nullptr},
                                            {"openPlenstrip", nullptr, nullptr},
                                            {nullptr, nullptr, nullptr}};

// The editor windows of the panel's workspace besides the channel's own, and where their
// components are in the panel.
constexpr char kGeqWindow[] = "GeqMonoPanel";
constexpr char kFxWindow[] = "FxEditor";
constexpr char kGeqContainer[] = "geq";
constexpr char kFxUnits[] = "fx";
constexpr int32 kGeqFirstAux = 2; // after "Main L" and "Main R"

// Takes a null parent and answers null, so lookups can be chained without checks between them, as
// getEffect does with the mixer, its "fx" container and a "ch2" inside it. A child that is not a
// Component also gives null.
Component* childOf(Component* parent, const char* name)
{
    return parent ? unknown_cast<Component>(static_cast<IObjectNode*>(parent->findChild(String(name))))
                  : nullptr;
}
constexpr const char* kWorkspaceParamsUrl = "://Workspace/KorviaNext/KorviaNext/CustomParams";
constexpr int32 kEditValueTag = int32(FourCC("EVal"));
constexpr int32 kChannelIconTag = int32(FourCC("Icon"));
constexpr int32 kIconPickerTag = 1;

// A linked pair forwards fader edits once: the partner's own forwarding must not come back.
bool faderLinkForwarding = false;

// A missing parameter reads as an empty string, which lets callers compare texts without testing
// the pointer first.
String textOf(IParameter* parameter)
{
    String text;
    if (parameter)
        parameter->getString(text);
    return text;
}

bool startsWith(const String& text, const char* start)
{
    return text.index(String(start)) == 0;
}

} // namespace

ZYK_DEFINE_CLASS_METHODS(KVChannelComponent, kChannelMethods)

KVChannelComponent::KVChannelComponent(int32 kindCode)
    : plenstripForm(String::constant("Plenstrip")), kindCode(kindCode)
{
    setStrip("Korvia/ChannelView", "Ch", kPrefixNumber);
    setIdleWork(); // the meters' first settling; later readings, settings and edits ask again
    setupMeterBallistics();
    addOwnParameters();
    addFormParameters();
    addChild(new KVPresetMediator(this, KVPresetType::kChannel));
}

// Pointers to parameters are looked up anew in the clone instead of being copied. The observed
// showPeakHold is not taken over either: the clone registers for it itself when bindParameters
// runs.
KVChannelComponent::KVChannelComponent(const KVChannelComponent& other)
    : QX::ChannelComponent(other), plenstripForm(other.plenstripForm), shortNamePrefix(other.shortNamePrefix),
      gateReductionInverted(other.gateReductionInverted), alwaysPeakHold(other.alwaysPeakHold),
      kindCode(other.kindCode), levelBallistics(other.levelBallistics),
      reductionBallistics(other.reductionBallistics), gateReductionBallistics(other.gateReductionBallistics),
      compReductionBallistics(other.compReductionBallistics),
      limiterReductionBallistics(other.limiterReductionBallistics)
{
    // The references are to the clone's own parameters (the component's copy cloned them with
    // their tags), so that the clone outlives the original safely; the ballistics share the
    // original's meter parameters, as the meter model does.
    bindParameterReferences();
    // The original may be in use while it is copied, so its meter model and edit state are read
    // under its own lock. The clone's lock is not needed, as nothing else knows the clone yet.
    const std::lock_guard<std::mutex> guard(other.lock);
    meterModel = other.meterModel;
    peakHoldOption = other.peakHoldOption;
    valueEditing = other.valueEditing;
    editEnded = other.editEnded;
    editDeadline = other.editDeadline;
    // The category was added with tag 0, which does not identify it, so it is found by name; the
    // icon and the edit alias have tags of their own.
    channelCategory = findParameter("channelCategory");
    channelIcon = getParameterByTag(kChannelIconTag);
    if (IParameter* alias = getParameterByTag(kEditValueTag))
        editValue = UnknownPtr<IAliasParam>(alias).get();
    addFormParameters();
    updatePropertyStates();
    // The lists bind the clone's own parameters.
    if (other.iconList)
        createIconLists();
}

// The peak hold option belongs to the mixer's "global" component, not to this channel, and would
// go on notifying a deleted observer if the channel did not sign off here.
KVChannelComponent::~KVChannelComponent()
{
    if (showPeakHold)
        ISubject::removeObserver(showPeakHold, this);
}

// The four reduction meters run inverted and hold for 3 where the level holds for 5. setRackStrip
// later turns the inversion off again for the gate alone, so it has to run after this.
void KVChannelComponent::setupMeterBallistics()
{
    levelBallistics.setFallTime(1.0f);
    levelBallistics.setHoldTime(5.0f);
    for (DSPKit::MeterIdleBallistics* ballistics : {&reductionBallistics, &gateReductionBallistics,
                                                    &compReductionBallistics, &limiterReductionBallistics})
    {
        ballistics->setInverted(true);
        ballistics->setFallTime(1.0f);
        ballistics->setHoldTime(3.0f);
    }
}

// The alias has no value of its own: showEditedValue points it at whichever parameter is being
// edited, so a strip needs only one value display for its fader and all its pans.
void KVChannelComponent::addOwnParameters()
{
    ParamContainer& params = getParams();
    editValue = params.addAlias("editValue", kEditValueTag);
    params.addImage("channelIcon", kChannelIconTag);
    channelIcon = params.findParameterByTag(kChannelIconTag);
    channelCategory = params.addString("channelCategory", 0);
}

// These parameters serve the forms only and sit in a container apart from the channel's own. The
// channel is their controller, so the commands come back to interpretCommand. Both constructors
// call this, since the container is filled anew for a clone.
void KVChannelComponent::addFormParameters()
{
    formParams.setController(static_cast<IParamObserver*>(this));
    valueEditingState = formParams.addInteger(0, 1, "isValueEditing", 0);
    visibleState = formParams.addInteger(0, 1, "visible", 1);
    visibleState->setValue(Variant(int32(1)), false);
    gateReductionState = formParams.addInteger(0, 1, "isGateReductionInverted", 0);
    formParams.addInteger(0, 1, "iconPicker", kIconPickerTag);
    pasteMarkState = formParams.addInteger(0, KVPresetClipboard::kChosen, "pasteMark", 0);
    // Command tags start after kIconPickerTag, which is 1: the first method gets 2, the second 3,
    // and so on.
    int32 tag = 2;
    for (const char* method : kInvokedMethods)
        formParams.addCommand(kInvokerCategory, method, method, tag++);
}

void KVChannelComponent::updatePropertyStates()
{
    bool editing = false;
    {
        // The flag is copied out and the lock dropped before the values are set. Setting them can
        // reach views that ask getProperty for "isValueEditing", which takes the same
        // non-recursive mutex and would deadlock.
        const std::lock_guard<std::mutex> guard(lock);
        editing = valueEditing;
    }
    valueEditingState->setValue(Variant(int32(editing ? 1 : 0)), false);
    visibleState->setValue(Variant(int32(isVisible() ? 1 : 0)), false);
    gateReductionState->setValue(Variant(int32(gateReductionInverted ? 1 : 0)), false);
}

// The channel's own parameters win over the form's, so a form parameter whose name is also used by
// the channel cannot be reached here.
IParameter* KVChannelComponent::findParameter(const CString& name)
{
    if (IParameter* own = QX::ChannelComponent::findParameter(name))
        return own;
    return formParams.lookup(name);
}

// Turns a command of the invoker category into a method call: the command's name becomes the
// message id that invokeMethod compares. A check-only message is answered with true and runs
// nothing, so asking whether a command is available has no side effect.
bool KVChannelComponent::interpretCommand(const CommandMsg& message)
{
    if (!(message.category == kInvokerCategory))
        return QX::ChannelComponent::interpretCommand(message);
    if (message.checkOnly())
        return true;
    Message call(message.name.str());
    Variant result;
    invokeMethod(result, call);
    return true;
}

// The clock of editDeadline. The time given to endDueValueEditing must come from the same tick
// count, or the comparison means nothing.
int64 KVChannelComponent::now()
{
    return int64(GetMainLoop().getTicks());
}

DSPKit::MeterDisplayModel* KVChannelComponent::getMeterModel() const
{
    const std::lock_guard<std::mutex> guard(lock);
    return meterModel.get();
}

// A channel sits two levels below its mixer, inside a group. A channel without a parent, such as
// one not yet placed in the tree, gets null, and the settings and global parameters that depend on
// the mixer then read as off or missing.
Component* KVChannelComponent::getMixer() const
{
    ObjectNode* group = getParent();
    ObjectNode* mixer = group ? group->getParent() : nullptr;
    return mixer && mixer->isKindOf(Component::kClass) ? static_cast<Component*>(mixer) : nullptr;
}

IParameter* KVChannelComponent::getGlobalParameter(int32 tag) const
{
    Component* mixer = getMixer();
    ObjectNode* global = mixer ? mixer->findChild(String::constant("global")) : nullptr;
    if (!global || !global->isKindOf(Component::kClass))
        return nullptr;
    return static_cast<Component*>(global)->getParameterByTag(tag);
}

namespace
{

const KVMixerSettings* settingsOf(Component* mixer)
{
    MixerPanel* panel = MixerPanel::of(mixer);
    return panel ? panel->getMixerSettings() : nullptr;
}

} // namespace

bool KVChannelComponent::isFaderLinkOn() const
{
    const KVMixerSettings* settings = settingsOf(getMixer());
    return settings && settings->isFaderLinkOn();
}

bool KVChannelComponent::isFaderLocateOn() const
{
    const KVMixerSettings* settings = settingsOf(getMixer());
    return settings && settings->isFaderLocateOn();
}

void KVChannelComponent::bindParameters()
{
    bindParameterReferences();
    if (iconId)
        iconId->setState(IParameter::kNotifyController, true);
    // Binding may happen more than once, so the old registration goes first; otherwise the channel
    // would stay registered with a parameter it no longer points to, and the destructor would not
    // remove it.
    if (showPeakHold)
        ISubject::removeObserver(showPeakHold, this);
    showPeakHold = getGlobalParameter(kGlobalShowPeakHoldTag);
    if (showPeakHold)
        ISubject::addObserver(showPeakHold, this);
}

// Only looks up pointers and registers no observer, which is what lets the copy constructor share
// it with bindParameters. A kind of channel that lacks a parameter gets null here, hence the null
// tests at the places of use.
void KVChannelComponent::bindParameterReferences()
{
    selectParam = getParameterByTag(kTagSelect);
    linkParam = getParameterByTag(kTagLink);
    userNameParam = getParameterByTag(kTagUserName);
    nameParam = getParameterByTag(kTagName);
    iconId = getParameterByTag(kTagIconId);
    volume = getParameterByTag(kTagVolume);
    faderPos = getParameterByTag(kTagFaderPos);
    reduction = getParameterByTag(kTagReduction);
    gateReduction = getParameterByTag(kTagGateReduction);
    compReduction = getParameterByTag(kTagCompReduction);
    limiterReduction = getParameterByTag(kTagLimiterReduction);
}

// Class data is passed on only when it names a form. Without one it is dropped whole, its other
// attributes included, and the form chosen through setStrip stays.
void KVChannelComponent::setClassData(const Attributes& classData)
{
    String form;
    if (classData.getString("form", form))
        QX::ChannelComponent::setClassData(classData);
}

tresult KVChannelComponent::initialize(IUnknown* context)
{
    // The base binds the parameters before the children start.
    const tresult result = QX::ChannelComponent::initialize(context);
    setupBallistics();
    bindDynamicsAndEq();
    createIconLists();
    updatePropertyStates();
    return result;
}

// Gives the gate, compressor and EQ a preset mediator each, so their presets can be handled apart
// from those of the whole channel. Blocks that the channel does not have are skipped.
void KVChannelComponent::bindDynamicsAndEq()
{
    struct Block
    {
        const char* name;
        int32 presetType;
    };
    static constexpr Block kBlocks[] = {
        {"gate", KVPresetType::kGate}, {"comp", KVPresetType::kCompressor}, {"eq", KVPresetType::kEQ}};
    for (const Block& block : kBlocks)
    {
        auto* component =
            unknown_cast<QX::RemoteComponent>(static_cast<IObjectNode*>(findChild(String(block.name))));
        // A copied channel's blocks brought their mediators along.
        if (component && !component->findChild(String(KVPresetMediator::kName)))
            component->addChild(new KVPresetMediator(component, block.presetType));
    }
}

void KVChannelComponent::createIconLists()
{
    iconCategories = makeShared<KVChannelIconCaterories>(channelCategory);
    iconList = makeShared<KVChannelIconList>(iconId);
    addObject("channelIconCategories", static_cast<IItemModel*>(iconCategories.get()));
    addObject("channelIconList", static_cast<IItemModel*>(iconList.get()));
    rebuildIconList(String());
}

// An empty category means the channel's own one. Before createIconLists has run there is no list
// and nothing happens, so early parameter changes do no harm.
void KVChannelComponent::rebuildIconList(const String& category)
{
    if (iconList)
        iconList->fill(category.isEmpty() ? textOf(channelCategory) : category);
}

// The name a channel takes from its icon. Mic lines and mono buses carry their number, so channel
// 3 with an icon titled "Kick" becomes "3. Kick", while the other kinds get the bare title. An
// image without a title gives an empty name.
String KVChannelComponent::getIconName(IUnknown* image) const
{
    String title;
    if (!KVChannelIcons::instance().getIconTitle(title, image))
        return String();
    if (kindCode != kMicLine && kindCode != kMonoBus)
        return title;
    String name;
    name.appendIntValue(getChannelNumber()).append(". ").append(title);
    return name;
}

void KVChannelComponent::resetChannelIcon()
{
    if (iconId)
        iconId->setValue(Variant::held(String()), true);
}

// Brings the picture in line with the icon id and undoes a name that came from the old picture:
// "3. Kick" goes back to "Ch. 3" when the icon is replaced, while a name that differs from the old
// icon's stays.
void KVChannelComponent::showIcon()
{
    auto* provider = channelIcon ? UnknownPtr<IImageProvider>(channelIcon).get() : nullptr;
    IUnknown* previous = provider ? provider->getImage() : nullptr;
    // The provider's reference keeps the old picture alive while it is compared below.
    const SharedPtr<IUnknown> kept(previous);
    const MutableCString id(textOf(iconId), kEncodingUTF8);
    // Passed with false because the picture follows from the id here; handled as a view's choice,
    // it would make paramChanged write the id back to the mixer.
    if (provider)
        provider->setImage(KVChannelIcons::instance().findImage(id), false);
    if (previous && userNameParam && textOf(userNameParam) == getIconName(previous))
        resetUserName();
    if (iconList)
        iconList->selectCurrentIcon();
}

void KVChannelComponent::setStrip(const char* form, const char* prefix, int32 style)
{
    setForm(form);
    shortNamePrefix = String(prefix);
    setShortNamePrefix(shortNamePrefix);
    setShortNameStyle(style);
}

// Without the rack's gate reduction only the editor form changes. With it, the flag for the views
// is set and the gate's ballistics lose the inversion from setupMeterBallistics; the two belong
// together and must be changed together.
void KVChannelComponent::setRackStrip(bool rackGateReduction)
{
    plenstripForm = String::constant("PlenstripNext");
    if (!rackGateReduction)
        return;
    gateReductionInverted = true;
    gateReductionBallistics.setInverted(false);
    requestIdle();
}

// paramChanged and showIcon compare user names with this text, so its format decides which names
// count as untouched. Prefix "Ch" with number 3 gives "Ch. 3", "Aux" with 2 gives "Mix2", and "FX"
// with 2 gives "FX B", as 'A' + 2 - 1 is 'B'. An FX number outside 1 to 4 shows "?". Other
// prefixes stay without a number.
String KVChannelComponent::getDefaultName() const
{
    String text = shortNamePrefix.compare(String::constant("Aux"), true) == 0 ? String::constant("Mix")
                                                                              : shortNamePrefix;
    if (text.compare(String::constant("Ch"), true) == 0)
        text.append(". ");
    const int32 number = getChannelNumber();
    if (startsWith(text, "Ch") || startsWith(text, "Mix"))
        text.appendIntValue(number);
    else if (startsWith(text, "FX"))
    {
        const uchar16 letter[] = {uchar16(' '), uchar16(number >= 1 && number <= 4 ? 'A' + number - 1 : '?')};
        text.append(letter, 2);
    }
    return text;
}

bool KVChannelComponent::isEditDisplayTag(int32 tag)
{
    return tag == kTagVolume || tag == kTagPan || tag == kTagStereoPan ||
           (tag >= kTagFirstAuxPan && tag <= kTagLastAuxPan);
}

void KVChannelComponent::signalPropertyChanged()
{
    updatePropertyStates();
    Message changed("propertyChanged");
    static_cast<ISubject*>(static_cast<Object*>(this))->signal(changed);
}

// Called at both ends of an edit. At the start the alias is pointed at the parameter and editEnded
// is cleared, so the value stays up however long the control is held. At the end the alias is kept
// and only the deadline starts to count.
void KVChannelComponent::showEditedValue(IParameter* parameter, bool begin)
{
    {
        const std::lock_guard<std::mutex> guard(lock);
        if (begin && editValue)
            editValue->setOriginal(parameter);
        valueEditing = true;
        editEnded = !begin;
        editDeadline = now() + kEditShownAfterRelease;
    }
    requestIdle();
    signalPropertyChanged();
}

// True from the release until the value is hidden. While the control is still held it is false,
// since no deadline applies then.
bool KVChannelComponent::editEndPending() const
{
    const std::lock_guard<std::mutex> guard(lock);
    return valueEditing && editEnded;
}

// Hides the value once the time has passed the deadline; at exactly the deadline it is still
// shown. The test and the reset happen under one lock, so an edit begun in between cannot be ended
// by mistake. The early return also keeps propertyChanged from being signalled when nothing
// changed.
void KVChannelComponent::endDueValueEditing(int64 time)
{
    {
        const std::lock_guard<std::mutex> guard(lock);
        if (!(editEnded && valueEditing && time > editDeadline))
            return;
        valueEditing = false;
        editEnded = false;
        if (editValue)
            editValue->setOriginal(nullptr);
    }
    signalPropertyChanged();
}

void KVChannelComponent::paramEdit(IParameter* parameter, bool begin)
{
    QX::ChannelComponent::paramEdit(parameter, begin);
    if (!parameter)
        return;
    const int32 tag = parameter->getTag();
    if (tag == kTagVolume && parameter == volume)
        forwardFaderLinkEdit(begin);
    if (isEditDisplayTag(tag))
        showEditedValue(parameter, begin);
    // Letting go of a fader asks the mixer to locate it, when the local settings say so.
    if (tag == kTagVolume && parameter == volume && !begin && isFaderLocateOn())
        if (IParameter* locate = getGlobalParameter(kGlobalFaderLocateTag))
            locate->setValue(Variant(1.0), true);
    // Switching Mem A/B makes the mixer send the other memory's values: none of them is an
    // echo of the user's last edits, so none may be held back.
    if (tag == kTagMemAB && begin)
        if (QX::ClientRootComponent* client = getClientRoot())
            client->clearRecentEdits();
}

// Null unless the fader link is switched on, the channel is linked and a partner is found. Both
// the edit forwarding and the value copy in paramChanged go through here, so they follow the same
// conditions.
IParameter* KVChannelComponent::getPartnerVolume() const
{
    if (!isFaderLinkOn() || !isLinked())
        return nullptr;
    QX::ChannelComponent* partner = getLinkPartner();
    return partner ? partner->getParameterByTag(kTagVolume) : nullptr;
}

void KVChannelComponent::forwardFaderLinkEdit(bool begin)
{
    IParameter* partnerVolume = getPartnerVolume();
    if (!partnerVolume || faderLinkForwarding)
        return;
    // Starting or ending the partner's edit can lead to its own paramEdit and from there back into
    // this method. The flag is shared by all channels, so the partner sees it set and stops.
    faderLinkForwarding = true;
    if (begin)
        partnerVolume->beginEdit();
    else
        partnerVolume->endEdit();
    faderLinkForwarding = false;
}

QX::ClientRootComponent* KVChannelComponent::getClientRoot() const
{
    for (ObjectNode* node = getParent(); node; node = node->getParent())
        if (node->isKindOf(QX::ClientRootComponent::kClass))
            return static_cast<QX::ClientRootComponent*>(node);
    return nullptr;
}

// Reacts to a changed value before the base does. Some branches set further parameters with an
// update, which can bring them back here: a category filled in for an icon, for example, then
// rebuilds the list through its own branch.
bool KVChannelComponent::paramChanged(IParameter* parameter)
{
    if (parameter && parameter == channelIcon)
    {
        // A view chose the picture itself: the mixer learns its id.
        MutableCString id;
        auto* provider = UnknownPtr<IImageProvider>(channelIcon).get();
        if (iconId && provider && KVChannelIcons::instance().getIconId(id, provider->getImage()))
            iconId->setValue(Variant::held(String::fromUTF8(id.str())), true);
        return true;
    }
    if (parameter && parameter == iconId)
    {
        const MutableCString id(textOf(iconId), kEncodingUTF8);
        // Only a name that is still the default is replaced by the icon's, so a name the user
        // typed survives the choice of an icon.
        if (Image* image = KVChannelIcons::instance().findImage(id))
            if (userNameParam && textOf(userNameParam) == getDefaultName())
                userNameParam->setValue(Variant::held(getIconName(image)), true);
        if (channelCategory && textOf(channelCategory).isEmpty())
        {
            const String& current = KVChannelIcons::instance().getCurrentCategory();
            channelCategory->setValue(
                Variant::held(current.isEmpty() ? String(KVChannelIcons::kAllCategories) : current), true);
        }
    }
    else if (parameter && parameter == channelCategory)
    {
        // Filling the list selects the channel's icon in it.
        rebuildIconList(textOf(channelCategory));
    }
    else if (parameter && parameter == selectParam)
    {
        // Selecting a channel without a category shows the category last in use instead, and
        // leaves the channel's own parameter empty.
        const String category = textOf(channelCategory);
        rebuildIconList(category.isEmpty() ? KVChannelIcons::instance().getCurrentCategory() : category);
    }
    if (parameter && parameter == volume && isLinked())
    {
        // The partner's own change comes back with the same value, which changes nothing.
        if (IParameter* partnerVolume = getPartnerVolume())
            partnerVolume->takeValue(volume, true);
    }
    if (parameter)
    {
        const int32 tag = parameter->getTag();
        if (isEditDisplayTag(tag))
        {
            // Each change while the value is shown moves the deadline on. During a held edit this
            // has no effect yet, because endDueValueEditing also requires editEnded, and the
            // release sets a new deadline.
            const std::lock_guard<std::mutex> guard(lock);
            if (valueEditing)
                editDeadline = now() + kEditShownAfterChange;
        }
        // "visible" depends on the link master as well as on the link.
        if (tag == kTagLinkMaster)
            updatePropertyStates();
        if (tag == kTagResetEQDyn)
        {
            // The reset takes the icon and the name along. resetUserName does not compare the name
            // first, so one typed by the user is dropped as well.
            resetChannelIcon();
            resetUserName();
        }
    }
    return QX::ChannelComponent::paramChanged(parameter);
}

void KVChannelComponent::resetUserName()
{
    if (userNameParam)
        userNameParam->setValue(Variant::held(getDefaultName()), true);
}

void KVChannelComponent::notify(ISubject* subject, IMessage& message)
{
    if (isMessage(message, "destroyed"))
    {
        if (subject)
            subject->removeObserver(this);
        // The pointer must be cleared along with the registration, or the destructor and the next
        // bindParameters would use a parameter that is gone.
        if (isParameter(subject, showPeakHold))
            showPeakHold = nullptr;
        return;
    }
    if (isMessage(message, "changed") && showPeakHold && isParameter(subject, showPeakHold))
    {
        setPeakHold(showsPeakHold());
        return;
    }
    // A clipboard's copy mode marks the channel in its select's visual state.
    if (isMessage(message, "changed") && selectParam && isParameter(subject, selectParam))
        pasteMarkState->setValue(Variant(KVPresetClipboard::getMark(*this)), false);
    // The base tells the views of a link change ("visible" depends on it).
    if (isMessage(message, "changed") && isParameter(subject, linkParam))
        updatePropertyStates();
    if (isMessage(message, "changed") && iconId && isParameter(subject, iconId))
        showIcon();
    QX::ChannelComponent::notify(subject, message);
}

// Of a linked pair only the master's strip is shown: with the link on, the channel whose link
// master is off is hidden. An unlinked channel, or one without a link master parameter, is
// visible.
bool KVChannelComponent::isVisible()
{
    IParameter* linkMaster = getParameterByTag(kTagLinkMaster);
    return !(linkMaster && isLinked() && !isOn(linkMaster));
}

bool KVChannelComponent::getProperty(Variant& value, const CString& name)
{
    if (name == "isValueEditing")
    {
        const std::lock_guard<std::mutex> guard(lock);
        value = Variant(int32(valueEditing ? 1 : 0));
        return true;
    }
    // A channel counts as having processing when it has an "eq" child; the gate and compressor are
    // not looked at.
    if (name == "hasDSP")
    {
        value = Variant(int32(findChild(String::constant("eq")) ? 1 : 0));
        return true;
    }
    if (name == "visible")
    {
        value = Variant(int32(isVisible() ? 1 : 0));
        return true;
    }
    if (name == "isGateReductionInverted")
    {
        value = Variant(int32(gateReductionInverted ? 1 : 0));
        return true;
    }
    return QX::ChannelComponent::getProperty(value, name);
}

// Searches from near to far: the base's objects, then a child component of that name, then a child
// of the mixer. From the mixer only a preset clipboard is handed out; any other child found there
// gives null.
IUnknown* KVChannelComponent::getObject(const CString& name)
{
    if (IUnknown* named = QX::ChannelComponent::getObject(name))
        return named;
    if (auto* child = unknown_cast<Component>(static_cast<IObjectNode*>(findChild(String(name.str())))))
        return static_cast<IController*>(child);
    Component* mixer = getMixer();
    auto* clipboard =
        mixer
            ? unknown_cast<KVPresetClipboard>(static_cast<IObjectNode*>(mixer->findChild(String(name.str()))))
            : nullptr;
    return clipboard ? static_cast<IController*>(clipboard) : nullptr;
}

// A null root ends the call before anything is selected, so asking for the effect editor on a
// channel that is not an FX bus leaves the selection alone. The title is the channel's name
// followed by the window class's, such as "Ch. 3 - " and the title; if the theme does not know the
// class, the title is left as it is.
void KVChannelComponent::openEditor(const char* windowClass, IController* root)
{
    MixerPanel* mixer = MixerPanel::of(getMixer());
    if (!mixer || !root)
        return;
    // The editor shows the selected channel, as the strips' SEL does.
    select();
    Window* window = mixer->getWorkspace().open(windowClass, root);
    auto* theme = static_cast<Theme*>(RuntimeEnvironment::instance().getTheme());
    const Theme::WindowClass* editorClass = theme ? theme->getWindowClass(windowClass) : nullptr;
    // Several editors open at once: the channel in each title tells them apart on a task bar.
    if (window && editorClass)
        window->setTitle(getEditorName().toUtf8() + " - " + editorClass->title);
}

String KVChannelComponent::getEditorName() const
{
    // Inputs are "Ch. 3" as their default user name, the other kinds their short name.
    return shortNamePrefix.compare(String::constant("Ch"), true) == 0 ? getDefaultName() : getShortName();
}

// Maps the channel to a child of "geq": the main bus gives "ch1", and mono bus 1 gives 2 + 1, so
// "ch3". Other kinds keep number 0 and get null. Besides finding the EQ it sets the container's
// "selected" parameter, so a call changes what is selected there.
Component* KVChannelComponent::getGraphicEq() const
{
    // The graphic EQs are the main bus's two sides, then one per aux bus.
    int32 number = 0;
    if (kindCode == kMain)
        number = 1;
    else if (kindCode == kMonoBus)
        number = kGeqFirstAux + getChannelNumber();
    Component* container = childOf(getMixer(), kGeqContainer);
    Component* geq = number > 0 ? childOf(container, ("ch" + std::to_string(number)).c_str()) : nullptr;
    if (IParameter* selected = geq ? container->findParameter("selected") : nullptr)
        selected->setValue(Variant(number), true);
    return geq;
}

Component* KVChannelComponent::getEffect() const
{
    if (kindCode != kFXBus)
        return nullptr;
    return childOf(childOf(getMixer(), kFxUnits), ("ch" + std::to_string(getChannelNumber())).c_str());
}

// Tells the observers that this channel is to be focused without selecting it, unlike select().
void KVChannelComponent::signalFocus()
{
    Message focus("selectionChanged", Variant(int32(1)));
    static_cast<ISubject*>(static_cast<Object*>(this))->signal(focus);
}

// Does nothing when the workspace's parameters or the named flag cannot be found.
void KVChannelComponent::raiseWorkspaceFlag(const char* name)
{
    // The panel's workspace publishes the parameters that switch its info panel's pages.
    UnknownPtr<IController> custom(GetObjectTable().getObjectByUrl(kWorkspaceParamsUrl));
    if (IParameter* flag = custom ? custom->findParameter(name) : nullptr)
        flag->setValue(Variant(int32(1)), false);
}

// Carries out the methods that forms call by name. The first group returns at once and the base
// does not see the call; the later chain does its work and then passes the call on, so the base's
// answer is returned and unknown names are left to it.
bool KVChannelComponent::invokeMethod(Variant& result, IMessage& call)
{
    const CString& id = call.getID();
    if (id == "select")
    {
        select();
        return true;
    }
    if (id == "setFocusChannel")
    {
        signalFocus();
        return true;
    }
    if (id == "openPlenstrip" || id == "openPlenstripNext")
    {
        openEditor(MutableCString(plenstripForm).str(), static_cast<IController*>(this));
        return true;
    }
    if (id == "openGeqChannel")
    {
        openEditor(kGeqWindow, getGraphicEq());
        return true;
    }
    if (id == "openFxEditor")
    {
        openEditor(kFxWindow, getEffect());
        return true;
    }
    if (id == "openNameEdit" && userNameParam)
    {
        Message focus("requestFocus");
        UnknownPtr<ISubject>(userNameParam)->signal(focus);
    }
    else if (id == "openInfoPanel" || id == "openInputSourcePage")
    {
        // The info page shows the channel the panel's inspector focuses: this one.
        signalFocus();
        raiseWorkspaceFlag(id == "openInfoPanel" ? "PlenchInfoPanel" : "ChannelInfoPage");
    }
    else if (id == "resetChannelIcon")
        resetChannelIcon();
    else if (id == "togglePasteTarget")
        KVPresetClipboard::togglePasteTarget(*this);
    else if (id == "resetPan")
    {
        // A channel may have either pan or both; each one present is reset to its own value, with
        // an update.
        if (IParameter* stereoPan = getParameterByTag(kTagStereoPan))
            stereoPan->setValue(Variant(int32(0)), true);
        if (IParameter* pan = getParameterByTag(kTagPan))
            pan->setValue(Variant(0.5), true);
    }
    return QX::ChannelComponent::invokeMethod(result, call);
}

} // namespace Vantorin::Quillon
