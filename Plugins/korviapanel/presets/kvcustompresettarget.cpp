#include "Plugins/korviapanel/presets/kvcustompresettarget.h"

#include "componenttree/model/channelcomponent.h"
#include "componenttree/wire/remoteparamvalue.h"
#include "framework/core/archives/attributes.h"
#include "framework/core/archives/jsonarchive.h"
#include "framework/core/files/filetype.h"
#include "platform/zyksystem/ifiletyperegistry.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/variant.h"

#include <cstdio>

namespace Vantorin::Quillon
{

using namespace Zyk;

ZYK_DEFINE_CLASS_ABSTRACT(KVCustomPresetTarget, KVPresetMediator)
ZYK_DEFINE_CLASS_ABSTRACT(KVAuxPresetTarget, KVCustomPresetTarget)
ZYK_DEFINE_CLASS_ABSTRACT(KVChannelNamesPresetTarget, KVCustomPresetTarget)

namespace
{

constexpr const char* kLineGroupPath = "../../../line";
constexpr const char* kNameGroups[] = {"line", "aux", "sub", "main"};
constexpr const char* kUserName = "username";

MutableCString channelKey(int32 k)
{
    char key[16] = {};
    std::snprintf(key, sizeof(key), "ch%d", int(k));
    return MutableCString(key);
}

Component* componentOf(IObjectNode* node)
{
    return node ? unknown_cast<Component>(static_cast<IUnknown*>(node)) : nullptr;
}

Attributes* listOf(const Attributes& list, const CString& key)
{
    Object* object = list.getObject(key);
    return object && object->isKindOf(Attributes::kClass) ? static_cast<Attributes*>(object) : nullptr;
}

} // namespace

// KVCustomPresetTarget

KVCustomPresetTarget::KVCustomPresetTarget(int32 presetType, const String& name)
    : KVPresetMediator(nullptr, presetType, name)
{
}

tresult KVCustomPresetTarget::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(IStorable, iid, object)
    return KVPresetMediator::queryInterface(iid, object);
}

bool KVCustomPresetTarget::getFormat(FileType& format) const
{
    const FileTypeInfo* json = GetFileTypeRegistry().findByExtension("json");
    if (!json)
        return false;
    format = FileType(*json);
    return true;
}

// KVAuxPresetTarget

KVAuxPresetTarget::KVAuxPresetTarget(int32 isMain)
    : KVCustomPresetTarget(KVPresetType::kAuxMix, String(kName)), isMain(isMain)
{
}

Component* KVAuxPresetTarget::findLineGroup() const
{
    return componentOf(lookupChild(String(kLineGroupPath)));
}

int32 KVAuxPresetTarget::auxNumber() const
{
    auto* channel = unknown_cast<QX::ChannelComponent>(static_cast<IObjectNode*>(getParent()));
    return channel ? channel->getChannelNumber() : 1;
}

bool KVAuxPresetTarget::forEachSend(const std::function<void(int32 k, IParameter* send)>& visit) const
{
    Component* line = findLineGroup();
    if (!line)
        return false;
    char name[16] = {};
    if (isMain)
        std::snprintf(name, sizeof(name), "volume");
    else
        std::snprintf(name, sizeof(name), "aux%d", int(auxNumber()));
    for (int32 i = 0; i < line->countChildren(); ++i)
    {
        Component* channel = componentOf(line->getChild(i));
        visit(i + 1, channel ? channel->findParameter(CString(name)) : nullptr);
    }
    return true;
}

bool KVAuxPresetTarget::saveToStream(IStream& stream) const
{
    auto sends = makeShared<Attributes>();
    forEachSend(
        [&](int32 k, IParameter* send)
        {
            if (send)
                sends->setAttribute(channelKey(k), Variant(QX::RemoteParamValue(send).getRemote()), 0);
        });
    JsonArchive archive(stream, nullptr, CString());
    return archive.saveAttributes(CString(), *sends);
}

bool KVAuxPresetTarget::loadFromStream(IStream& stream)
{
    JsonArchive archive(stream, nullptr, CString());
    auto sends = makeShared<Attributes>();
    if (!archive.loadAttributes(CString(), *sends))
        return false;
    forEachSend(
        [&](int32 k, IParameter* send)
        {
            Variant value;
            if (!send || !sends->getAttribute(value, channelKey(k)))
                return;
            // A value of another kind than a number is taken as 0 (asDouble's answer for it).
            QX::RemoteParamValue(send).setRemote(value.asDouble(), true);
        });
    return true;
}

// KVChannelNamesPresetTarget

KVChannelNamesPresetTarget::KVChannelNamesPresetTarget()
    : KVCustomPresetTarget(KVPresetType::kChannelNames, String(kName))
{
}

Component* KVChannelNamesPresetTarget::findGroup(const String& name) const
{
    String path("../");
    path.append(name);
    return componentOf(lookupChild(path));
}

bool KVChannelNamesPresetTarget::loadFromStream(IStream& stream)
{
    JsonArchive archive(stream, nullptr, CString());
    auto names = makeShared<Attributes>();
    if (!archive.loadAttributes(CString(), *names))
        return false;
    for (const char* groupName : kNameGroups)
    {
        Component* group = findGroup(String(groupName));
        Attributes* groupNames = listOf(*names, CString(groupName));
        if (!group || !groupNames)
            continue;
        for (int32 i = 1; i <= group->countChildren(); ++i)
        {
            const MutableCString key = channelKey(i);
            Component* channel = componentOf(group->findChild(String(key.str())));
            Attributes* entry = listOf(*groupNames, key);
            IParameter* userName = channel ? channel->findParameter(CString(kUserName)) : nullptr;
            Variant text;
            if (userName && entry && entry->getAttribute(text, CString(kUserName)))
                userName->setValue(text, false);
        }
    }
    return true;
}

} // namespace Vantorin::Quillon
