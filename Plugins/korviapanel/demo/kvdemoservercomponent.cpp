#include "Plugins/korviapanel/demo/kvdemoservercomponent.h"

#include "Plugins/korviapanel/demo/demotree.h"
#include "Plugins/korviapanel/model/permissionrecord.h"
#include "componenttree/model/modeltext.h"
#include "componenttree/server/iservernetwork.h"
#include "framework/components/parameter.h"
#include "framework/core/formatters/formatter.h"
#include "framework/core/objects/uid.h"
#include "platform/zyktext/variant.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <random>
#include <string>

namespace Vantorin::Quillon
{

using namespace Zyk;
using QX::ConsoloComponent;
using QX::ServerComponent;

ZYK_DEFINE_CLASS_ABSTRACT(KVDemoServerComponent, QX::ServerRootComponent)

namespace
{

// How the channels of a group are named: "%(1)" is the channel's number from 1, "%(2)" its
// letter from 'A'. Groups a template lacks are skipped.
struct GroupNames
{
    const char* group;
    const char* pattern;
};
constexpr GroupNames kGroupNames[] = {
    {"line", "Ch. %(1)"}, {"sub", "Sub %(1)"},       {"main", "Main"},        {"aux", "Aux %(1)"},
    {"fxbus", "FX %(2)"}, {"return", "Return %(2)"}, {"fxreturn", "FX %(2)"}, {"talkback", "Talkback"},
};

// Returns 3 and 4 are the mixer's tape and digital returns and are named for what they carry.
struct FixedName
{
    const char* group;
    int32 number;
    const char* name;
};
constexpr FixedName kFixedNames[] = {{"return", 3, "Tape In"}, {"return", 4, "Dig Ret"}};

// Groups whose selection is exclusive, as the start of a selected channel's path (any case).
constexpr const char* kExclusiveSelection[] = {"line/ch", "sub/ch", "aux/ch", "fxbus/ch", "return/ch"};

// How the mixer describes one of the six controls of the loaded effect: its name (an index into
// the list "FxParamList"), its range, the formatter that writes it in its unit (none for a plain
// 0..1 amount) and its value on loading the effect.
struct EffectControl
{
    int32 name;
    float minimum;
    float maximum;
    const char* formatter;
    float value;
};
using EffectControls = EffectControl[6];

constexpr EffectControl kFilterFreq = {7, 20.f, 20000.f, "freq", 4000.f};
constexpr EffectControl kFilterGain = {8, -12.f, 12.f, "gain", 0.f};
constexpr EffectControl kFilterQ = {9, 0.f, 1.f, "", 0.3f};
// The delay time's maximum is what a tap run measures against.
constexpr EffectControl kDelayTime = {4, 0.f, 2000.f, "ms", 350.f};

// Every reverb type: decay, pre-delay, early reflections and the tone filter.
constexpr EffectControls kReverbControls = {{1, 0.3f, 10.f, "time", 1.5f},
                                            {2, 0.f, 200.f, "ms", 20.f},
                                            {3, -30.f, 0.f, "gain", -10.f},
                                            kFilterFreq,
                                            kFilterGain,
                                            kFilterQ};
// The delay types in the order of "DelayTypeList": mono and filter delay share their controls,
// the stereo delay has a multiplier and a feedback per side, the ping-pong delay its two
// multipliers and the spread between the sides.
constexpr EffectControls kDelayControls[] = {
    {kDelayTime, {5, 0.f, 1.f, "", 0.5f}, {6, 0.f, 1.f, "", 0.4f}, kFilterFreq, kFilterGain, kFilterQ},
    {kDelayTime, {5, 0.f, 1.f, "", 0.5f}, {6, 0.f, 1.f, "", 0.4f}, kFilterFreq, kFilterGain, kFilterQ},
    {kDelayTime,
     {10, 0.f, 1.f, "", 0.5f},
     {11, 0.f, 1.f, "", 0.75f},
     {12, 0.f, 1.f, "", 0.4f},
     {13, 0.f, 1.f, "", 0.4f},
     kFilterFreq},
    {kDelayTime,
     {15, 0.f, 1.f, "", 0.5f},
     {16, 0.f, 1.f, "", 0.25f},
     {6, 0.f, 1.f, "", 0.4f},
     {14, 0.f, 1.f, "", 1.f},
     kFilterFreq}};
constexpr char kLoadedTypeParam[] = "loaded_type";
constexpr char kTypeNameParam[] = "slot_typename";
// Only a delay unit has a tap button.
constexpr char kTapParam[] = "tap";

constexpr char kSelectParam[] = "select";
// The mute groups' "ALL OFF": a key the mixer releases itself once it switched the groups off.
constexpr char kAllOffParam[] = "alloff";
constexpr char kMuteGroupPrefix[] = "mutegroup";
constexpr int32 kMuteGroups = 8;
constexpr char kNameParam[] = "name";
constexpr char kUserNameParam[] = "username";
constexpr char kNumberParam[] = "chnum";

// A demo grants every mix and renaming, and no individual aux mixes beside.
constexpr uint8 kDemoPermissions[PermissionRecord::kBytes] = {PermissionRecord::kMixAll, 1, 0, 0, 0, 0, 0};

String channelName(const GroupNames& names, int32 number)
{
    for (const FixedName& fixed : kFixedNames)
        if (fixed.number == number && std::string(fixed.group) == names.group)
            return String(fixed.name);
    const char letter[2] = {char('A' + number - 1), 0};
    const String letterText(letter);
    const Variant args[] = {Variant(number), Variant(letterText)};
    return String().appendFormat(String(names.pattern), args, 2);
}

void setText(ConsoloComponent& channel, const char* parameterName, const String& text)
{
    if (IParameter* parameter = channel.getParams().lookup(parameterName))
        parameter->setValue(Variant(text), false);
}

ConsoloComponent* componentAt(const ObjectNode& group, int32 index)
{
    ObjectNode* child = group.getChild(index);
    return child && child->isKindOf(ConsoloComponent::kClass) ? static_cast<ConsoloComponent*>(child)
                                                              : nullptr;
}

bool isOn(IParameter& parameter)
{
    Variant value;
    parameter.getValue(value);
    return Parameter::isTruthy(value);
}

bool selectionIsExclusive(const ConsoloComponent& channel)
{
    String path;
    channel.getPath(path);
    std::string lower;
    for (char c : path.toUtf8())
        lower += char(std::tolower(static_cast<unsigned char>(c)));
    for (const char* start : kExclusiveSelection)
        if (lower.rfind(start, 0) == 0)
            return true;
    return false;
}

} // namespace

KVDemoServerComponent::KVDemoServerComponent(const char* serverTitle, const char* panelClass,
                                             const char* templateName)
    : title(serverTitle), panelClassID(panelClass), instancePart(static_cast<IComponent&>(*this))
{
    // A demo without its mixer's tree has no preset memory either.
    if (buildDemoTree(*this, templateName))
        addChild(new KVDemoPresetStore);
    nameChannels();
    describeEffects();
    if (ObjectNode* line = findChild(String("line")))
        inputCount = line->countChildren();
}

KVDemoServerComponent::KVDemoServerComponent(const KVDemoServerComponent& other)
    : ServerRootComponent(other), title(other.title), panelClassID(other.panelClassID),
      inputCount(other.inputCount), instancePart(static_cast<IComponent&>(*this))
{
}

KVDemoPresetStore* KVDemoServerComponent::getPresetStore() const
{
    return unknown_cast<KVDemoPresetStore>(
        static_cast<IObjectNode*>(findChild(String(KVDemoPresetStore::kName))));
}

tresult KVDemoServerComponent::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_PART(IPluginInstance, &instancePart, iid, object)
    return ServerRootComponent::queryInterface(iid, object);
}

void KVDemoServerComponent::nameChannels()
{
    for (const GroupNames& names : kGroupNames)
    {
        ObjectNode* group = findChild(String(names.group));
        if (!group)
            continue;
        for (int32 j = 1; j <= group->countChildren(); ++j)
        {
            ConsoloComponent* channel = componentAt(*group, j - 1);
            if (!channel)
                continue;
            const String name = channelName(names, j);
            setText(*channel, kNameParam, name);
            setText(*channel, kUserNameParam, name);
            MutableCString number;
            number.appendFormat("%02d", int(j));
            setText(*channel, kNumberParam, String(number.str()));
        }
    }
}

void KVDemoServerComponent::describeEffects()
{
    ObjectNode* units = findChild(String("fx"));
    if (!units)
        return;
    for (int32 i = 0; i < units->countChildren(); ++i)
        if (ConsoloComponent* unit = componentAt(*units, i))
            describeEffect(*unit);
}

// As the mixer does on loading an effect: the unit's title, and the names, ranges, formatters and
// values of its six controls become the loaded type's, and every subscribed panel is told.
void KVDemoServerComponent::describeEffect(ConsoloComponent& unit)
{
    IParameter* loaded = unit.getParams().lookup(kLoadedTypeParam);
    if (!loaded)
        return;
    Variant type;
    loaded->getValue(type);
    const bool delay = unit.getParams().lookup(kTapParam) != nullptr;
    const int32 lastDelayType = int32(std::size(kDelayControls)) - 1;
    const EffectControls& controls =
        delay ? kDelayControls[std::clamp(type.asInt(), 0, lastDelayType)] : kReverbControls;
    if (IParameter* title = unit.getParams().lookup(kTypeNameParam))
        title->setValue(type, true);
    for (int32 k = 0; k < 6; ++k)
    {
        const EffectControl& control = controls[k];
        MutableCString name;
        name.appendFormat("param%d_name", int(k));
        if (IParameter* label = unit.getParams().lookup(name.str()))
            label->setValue(Variant(control.name), true);
        MutableCString valueName;
        valueName.appendFormat("param%d_val", int(k));
        auto* value = unknown_cast<Parameter>(unit.getParams().lookup(valueName.str()));
        if (!value)
            continue;
        value->setMin(Variant(control.minimum));
        value->setMax(Variant(control.maximum));
        value->setFormatter(
            SharedPtr<IFormatter>::adopt(FormatterRegistrar::createFormatter(CString(control.formatter)))
                .get());
        value->signalRangeChanged();
        value->setValue(Variant(control.value), true);
    }
}

tresult KVDemoServerComponent::initialize(IUnknown* context)
{
    const tresult started = ServerRootComponent::initialize(context);
    if (started != kResultOk)
        return started;
    // A simulated mixer serves its demo tree through its own network, over its mailboxes.
    if (UnknownPtr<QX::IServerNetwork> given{context}; given && given->getServerNetwork())
        setNetworkManager(*given->getServerNetwork());
    // Without its memory the demo still serves; its panels then find no presets on it.
    if (KVDemoPresetStore* presets = getPresetStore())
        presets->open(*this);
    MutableCString serverTitle(title);
    serverTitle.append(kTitleVersion);
    identifier = MutableCString(UID::createString(), kEncodingASCII);
    newAccessCode();
    QX::ServerDescriptor descriptor;
    descriptor.title = serverTitle.str();
    descriptor.type = kServerType;
    descriptor.modelClassId = panelClassID.str();
    descriptor.identifier = identifier.str();
    descriptor.flags = 0;
    return addToNetwork(descriptor, QX::kServerLocalOnly, kIdlePeriodMs);
}

void KVDemoServerComponent::newAccessCode()
{
    // Every client receives the code and compares it itself, so it only keeps a hand from
    // editing the permissions by accident; still, no two runs share the model's printed one.
    IParameter* code = findParameterByPath(String(kAccessCodePath));
    if (!code)
        return;
    std::random_device entropy;
    const int digits = std::uniform_int_distribution<int>(10000, 99999)(entropy);
    code->setValue(Variant(String(std::to_string(digits).c_str())), false);
}

tresult KVDemoServerComponent::terminate()
{
    removeFromNetwork();
    setServerId(0);
    if (KVDemoPresetStore* presets = getPresetStore())
        presets->close(*this);
    return ServerRootComponent::terminate();
}

void KVDemoServerComponent::sendSynchronize(QX::ClientSubscription& client)
{
    sendPermissions(client);
    ServerRootComponent::sendSynchronize(client);
}

void KVDemoServerComponent::sendPermissions(const QX::ClientSubscription& client)
{
    QX::BinaryPacket packet;
    packet.init(PermissionRecord::kSubtype, kDemoPermissions, sizeof(kDemoPermissions));
    packet.destinationId = client.clientId;
    sendToClient(packet);
}

bool KVDemoServerComponent::paramChanged(IParameter* parameter)
{
    // Only a channel that became selected deselects the others: the deselections themselves
    // come back here with the value 0.
    if (parameter && parameter->getName() == kSelectParam && isOn(*parameter))
        deselectSiblings(*parameter);
    if (parameter && parameter->getName() == kAllOffParam && isOn(*parameter))
        switchMuteGroupsOff(*parameter);
    if (parameter && parameter->getName() == kLoadedTypeParam)
        if (auto* unit = unknown_cast<ConsoloComponent>(parameter->getController()))
            describeEffect(*unit);
    return ServerRootComponent::paramChanged(parameter);
}

// As on the mixer: every mute group goes off and the key springs back, each change sent to every
// subscribed panel (the one that pressed it too, whose key would otherwise stay down).
void KVDemoServerComponent::switchMuteGroupsOff(IParameter& allOff)
{
    auto* groups = unknown_cast<ConsoloComponent>(allOff.getController());
    if (!groups)
        return;
    for (int32 n = 1; n <= kMuteGroups; ++n)
    {
        const std::string name = kMuteGroupPrefix + std::to_string(n);
        if (IParameter* group = groups->getParams().lookup(name.c_str()); group && isOn(*group))
            group->setValue(Variant(int32(0)), true);
    }
    allOff.setValue(Variant(int32(0)), true);
}

// The siblings' "select" changes as if the mixer's own surface made it, so every subscribed
// panel is sent it: a panel never deselects a channel by itself, and would otherwise show
// several channels of the group selected.
void KVDemoServerComponent::deselectSiblings(IParameter& select)
{
    auto* channel = unknown_cast<ConsoloComponent>(select.getController());
    ObjectNode* group = channel ? channel->getParent() : nullptr;
    if (!group || !selectionIsExclusive(*channel))
        return;
    for (int32 i = 0; i < group->countChildren(); ++i)
    {
        ConsoloComponent* sibling = componentAt(*group, i);
        if (!sibling || sibling == channel)
            continue;
        if (IParameter* other = sibling->getParams().lookup(kSelectParam))
            other->setValue(Variant(int32(0)), true);
    }
}

} // namespace Vantorin::Quillon
