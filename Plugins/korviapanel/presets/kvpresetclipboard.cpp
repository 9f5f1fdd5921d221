/*
 * Copies a preset from the focused channel, or from its GEQ or FX, into an item shared by the
 * whole module, so what one clipboard copies another can paste. The copy button opens a paste
 * mode: arm marks the channels, togglePasteTarget flips the marks, and the paste button pastes to
 * the chosen ones and then turns copy off, which ends the mode. The Edit commands skip the marks
 * and work on getSource alone; KVClipboardCommands offers them to the panel's clipboards.
 */
#include "Plugins/korviapanel/presets/kvpresetclipboard.h"

#include "Plugins/korviapanel/model/mixerpanel.h"
#include "Plugins/korviapanel/presets/kvpresetmediator.h"
#include "componenttree/model/channelcomponent.h"
#include "componenttree/model/channelinspector.h"
#include "framework/module/commandregistration.h"
#include "platform/zykgui/commands/commandmsg.h"
#include "platform/zykgui/zykgui.h"
#include "platform/zyktext/variant.h"

namespace Vantorin::Quillon
{

using namespace Zyk;

ZYK_DEFINE_CLASS_ABSTRACT(KVClipboardItem, QX::ClipboardItem)
ZYK_DEFINE_CLASS_ABSTRACT(KVPresetClipboard, Component)
ZYK_DEFINE_CLASS_ABSTRACT(KVGEQPresetClipboard, KVPresetClipboard)
ZYK_DEFINE_CLASS_ABSTRACT(KVFXPresetClipboard, KVPresetClipboard)

namespace
{

constexpr const char* kEditCategory = "Edit";
constexpr const char* kCopyCommand = "Copy";
constexpr const char* kPasteCommand = "Paste";
const CommandRegistration kCopyRegistration(kEditCategory, kCopyCommand);
const CommandRegistration kPasteRegistration(kEditCategory, kPasteCommand);

const MethodDefinition kClipboardMethods[] = {{"togglePasteTarget", "channel", nullptr},
                                              {nullptr, nullptr, nullptr}};

// Made on first copy; released when the module unloads (the kernel's static objects go then).
SharedPtr<KVClipboardItem>& currentItem()
{
    static SharedPtr<KVClipboardItem> item;
    return item;
}

bool isOn(IParameter* parameter)
{
    Variant value;
    if (parameter)
        parameter->getValue(value);
    return value.asInt() != 0;
}

QX::ChannelComponent* channelOf(QX::ChannelInspector& inspector, int32 index)
{
    return inspector.getChannelAt(index);
}

} // namespace

ZYK_DEFINE_CLASS_METHODS(KVPresetClipboard, kClipboardMethods)

// KVClipboardItem

KVClipboardItem* KVClipboardItem::getCurrent()
{
    return currentItem().get();
}

void KVClipboardItem::setCurrent(KVClipboardItem* item)
{
    currentItem() = SharedPtr<KVClipboardItem>(item);
}

// KVPresetClipboard

KVPresetClipboard::KVPresetClipboard(const String& name, QX::ChannelInspector* inspector)
    : Component(name), mediatorName(kDefaultMediatorName), inspector(inspector)
{
    ParamContainer& params = getParams();
    copy = params.addParam("copy", kCopyTag);
    paste = params.addParam("paste", kPasteTag);
    params.addParam("instantPaste", kInstantPasteTag);
    // Paste stays disabled until copy is switched on in paramChanged.
    paste->enable(false);
}

Component* KVPresetClipboard::getSource() const
{
    return inspector ? inspector->getFocusChannel() : nullptr;
}

KVPresetMediator* KVPresetClipboard::findMediator(const Component& component, int32 presetType) const
{
    return KVPresetMediator::findChildMediator(component, mediatorName, presetType);
}

// The item takes the kind of the mediator found under mediatorName. The clipboard changes only
// after the store has succeeded, so a failed copy leaves the earlier item in place.
bool KVPresetClipboard::copyFrom(Component& source)
{
    auto* mediator =
        unknown_cast<KVPresetMediator>(static_cast<IObjectNode*>(source.findChild(mediatorName)));
    if (!mediator)
        return false;
    auto item = makeShared<KVClipboardItem>(mediator->getPresetType());
    if (!item->store(mediator->getPresetTarget()))
        return false;
    KVClipboardItem::setCurrent(item.get());
    return true;
}

// The receiving component needs a mediator of the item's own kind; without one, or with an empty
// clipboard, nothing changes and the answer is false.
bool KVPresetClipboard::pasteInto(Component& component)
{
    KVClipboardItem* item = KVClipboardItem::getCurrent();
    KVPresetMediator* mediator = item ? findMediator(component, item->getPresetType()) : nullptr;
    return mediator && item->restore(mediator->getPresetTarget());
}

int32 KVPresetClipboard::getMark(const QX::ChannelComponent& channel)
{
    IParameter* select = const_cast<QX::ChannelComponent&>(channel).findParameter("select");
    return select ? select->getVisualState() : kNoMark;
}

// Flips only between the two paste marks: kCandidate becomes kChosen and back. A channel that arm
// gave no mark stays as it is.
void KVPresetClipboard::togglePasteTarget(QX::ChannelComponent& channel)
{
    IParameter* select = channel.findParameter("select");
    if (!select)
        return;
    const int32 mark = select->getVisualState();
    if (mark == kCandidate)
        select->setVisualState(kChosen);
    else if (mark == kChosen)
        select->setVisualState(kCandidate);
}

// Disables the select parameters so that they carry marks while the paste mode lasts. The source's
// mark is left alone; with a null source every channel that has a select parameter becomes a
// candidate.
void KVPresetClipboard::arm(Component* source)
{
    for (int32 i = 0; inspector && i < inspector->getChannelCount(); ++i)
    {
        QX::ChannelComponent* channel = channelOf(*inspector, i);
        IParameter* select = channel ? channel->findParameter("select") : nullptr;
        if (!select)
            continue;
        select->enable(false);
        if (channel != source)
            select->setVisualState(kCandidate);
    }
}

// Covers the source as well, because arm disabled its select parameter too.
void KVPresetClipboard::disarm()
{
    for (int32 i = 0; inspector && i < inspector->getChannelCount(); ++i)
    {
        QX::ChannelComponent* channel = channelOf(*inspector, i);
        IParameter* select = channel ? channel->findParameter("select") : nullptr;
        if (!select)
            continue;
        select->enable(true);
        if (select->getVisualState() != kNoMark)
            select->setVisualState(kNoMark);
    }
}

void KVPresetClipboard::pasteToChosen()
{
    if (!KVClipboardItem::getCurrent())
        return;
    for (int32 i = 0; inspector && i < inspector->getChannelCount(); ++i)
        if (QX::ChannelComponent* channel = channelOf(*inspector, i))
            if (getMark(*channel) == kChosen)
                pasteInto(*channel);
}

bool KVPresetClipboard::paramChanged(IParameter* parameter)
{
    if (!parameter)
        return true;
    switch (parameter->getTag())
    {
    case kCopyTag:
    {
        const bool on = isOn(parameter);
        if (on)
        {
            Component* source = getSource();
            if (source)
                copyFrom(*source);
            arm(source);
        }
        else
            disarm();
        // Paste follows copy without an update, since this change is not a press.
        paste->setValue(Variant(int32(on ? 1 : 0)), false);
        paste->enable(on);
        break;
    }
    case kPasteTag:
        // Copy has set paste to 1 when the mode began, so the press that pastes arrives as 0, and
        // a value of 1 is ignored.
        if (isOn(parameter))
            break;
        // The marks must be read before copy goes to 0, because the off branch of copy calls
        // disarm, which clears them.
        pasteToChosen();
        copy->setValue(Variant(int32(0)), true);
        break;
    case kInstantPasteTag:
        // Here getSource names the receiver: the shared item goes straight into the focused
        // component, with no marks involved. Switching the button off does nothing.
        if (Component* source = isOn(parameter) ? getSource() : nullptr)
            pasteInto(*source);
        break;
    default:
        break;
    }
    return true;
}

bool KVPresetClipboard::checkCommandCategory(const CommandMsg& message)
{
    return message.category == kEditCategory || Component::checkCommandCategory(message);
}

bool KVPresetClipboard::interpretCommand(const CommandMsg& message)
{
    if (!(message.category == kEditCategory))
        return Component::interpretCommand(message);
    Component* source = getSource();
    if (message.name == kCopyCommand)
    {
        if (!source)
            return false;
        // With checkOnly the caller only asks whether the command is available, so nothing may be
        // copied.
        if (!message.checkOnly())
            copyFrom(*source);
        return true;
    }
    if (message.name == kPasteCommand)
    {
        KVClipboardItem* item = KVClipboardItem::getCurrent();
        // Paste is available only if the focused component has a mediator of the item's kind, the
        // same condition pasteInto needs.
        if (!source || !item || !findMediator(*source, item->getPresetType()))
            return false;
        if (!message.checkOnly())
            pasteInto(*source);
        return true;
    }
    return Component::interpretCommand(message);
}

bool KVPresetClipboard::invokeMethod(Variant& result, IMessage& call)
{
    if (!(call.getID() == "togglePasteTarget"))
        return Component::invokeMethod(result, call);
    IUnknown* argument = call.getArgCount() > 0 ? call.getArg(0).getObject() : nullptr;
    if (auto* channel = argument ? unknown_cast<QX::ChannelComponent>(argument) : nullptr)
        togglePasteTarget(*channel);
    // The call counts as handled even when the argument is missing or is no channel.
    return true;
}

// KVGEQPresetClipboard

KVGEQPresetClipboard::KVGEQPresetClipboard(const String& name, QX::ChannelInspector* inspector,
                                           MixerPanel* panel)
    : KVPresetClipboard(name, inspector), panel(panel)
{
}

// Maps the focused channel to its GEQ, so copy and the Edit commands work on that component
// instead of the channel. The qualified base call avoids recursion into this override.
Component* KVGEQPresetClipboard::getSource() const
{
    Component* channel = KVPresetClipboard::getSource();
    return channel && panel ? panel->findGeqForChannel(channel) : nullptr;
}

// KVFXPresetClipboard

KVFXPresetClipboard::KVFXPresetClipboard(const String& name, QX::ChannelInspector* inspector,
                                         MixerPanel* panel)
    : KVPresetClipboard(name, inspector), panel(panel)
{
}

// The focused channel is taken as a bus and mapped to its FX; the result is null when no channel
// is focused or there is no panel.
Component* KVFXPresetClipboard::getSource() const
{
    Component* channel = KVPresetClipboard::getSource();
    return channel && panel ? panel->findFxForBus(channel) : nullptr;
}

// KVClipboardCommands

KVClipboardCommands::KVClipboardCommands(Component& panel) : panel(&panel)
{
    GetCommandTable().addHandler(this);
}

void KVClipboardCommands::detach()
{
    if (!panel)
        return;
    // Cleared before the removal, so a command that still arrives is refused by
    // checkCommandCategory, and a second detach returns at the guard.
    panel = nullptr;
    GetCommandTable().removeHandler(this);
}

bool KVClipboardCommands::checkCommandCategory(const CommandMsg& message)
{
    return panel && message.category == kEditCategory;
}

bool KVClipboardCommands::interpretCommand(const CommandMsg& message)
{
    // The clipboards are tried in child order, and the first that handles the command ends the
    // search. One without a source answers false to Copy and Paste, so the next gets its turn.
    for (int32 i = 0; panel && i < panel->countChildren(); ++i)
    {
        auto* clipboard = unknown_cast<KVPresetClipboard>(static_cast<IObjectNode*>(panel->getChild(i)));
        if (clipboard && clipboard->checkCommandCategory(message) && clipboard->interpretCommand(message))
            return true;
    }
    return false;
}

} // namespace Vantorin::Quillon
