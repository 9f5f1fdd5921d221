/*
 * Fills each preset message in one shared helper and hands it to the panel's connection; the
 * public senders differ in message name, attribute order and the optional channel-names flag.
 * Nothing is kept between calls and no result comes back. The two lookups start from a component
 * and use its tree, one for its path and one for the panel to send through.
 */
#include "Plugins/korviapanel/presets/kvpresetmessages.h"

#include "Plugins/korviapanel/model/mixerpanel.h"
#include "componenttree/client/controlpanel.h"
#include "componenttree/wire/messageattributes.h"
#include "platform/zyktext/variant.h"

#include <initializer_list>
#include <utility>

namespace Vantorin::Quillon
{

using namespace Zyk;

namespace
{

constexpr const char* kPresetTarget = "presetTarget";
constexpr const char* kPresetFile = "presetFile";
constexpr const char* kPresetChannelNames = "presetChannelNames";

// "id" first (the constructor), then "url", then the message's own attributes in order.
void send(QX::ControlPanel& panel, const char* name,
          std::initializer_list<std::pair<const char*, String>> texts, bool channelNames = false)
{
    QX::MessageAttributes message(name);
    message.setUrl(String(KVPresetMessages::kPresetComponentUrl));
    for (const auto& [key, text] : texts)
        message.setAttribute(CString(key), Variant::held(text), 0);
    // Written just when true: a restore without channel names carries no such attribute, rather
    // than one of 0.
    if (channelNames)
        message.setAttribute(CString(kPresetChannelNames), Variant(int32(1)), 0);
    panel.sendMessage(message);
}

} // namespace

String KVPresetMessages::componentPath(const Component& component)
{
    String path;
    // Stops at the node without a parent, so the root adds no name and a root passed in gives an
    // empty path. For ch1 in line the path grows from "ch1" to "/ch1" to "line/ch1".
    for (const ObjectNode* node = &component; node && node->getParent(); node = node->getParent())
    {
        if (!path.isEmpty())
            path.insert(0, String("/"));
        path.insert(0, node->getName());
    }
    return path;
}

QX::ControlPanel* KVPresetMessages::findPanel(const Component& component)
{
    MixerPanel* panel = MixerPanel::of(component.getRoot());
    return panel ? &panel->getControlPanel() : nullptr;
}

void KVPresetMessages::sendStorePreset(QX::ControlPanel& panel, const String& target, const String& file)
{
    send(panel, "StorePreset", {{kPresetTarget, target}, {kPresetFile, file}});
}

void KVPresetMessages::sendRestorePreset(QX::ControlPanel& panel, const String& target, const String& file,
                                         bool channelNames)
{
    send(panel, "RestorePreset", {{kPresetTarget, target}, {kPresetFile, file}}, channelNames);
}

// File comes before target here, the reverse of the other two senders; both are strings, so a
// swapped call would still compile.
void KVPresetMessages::sendReorderPreset(QX::ControlPanel& panel, const String& file, const String& target)
{
    send(panel, "ReorderPreset", {{kPresetFile, file}, {kPresetTarget, target}});
}

} // namespace Vantorin::Quillon
