/*
 * A menu parameter whose entries are the presets that match a query, offered as a flat menu or as
 * one shaped by folders. rebuild gets the list from the preset manager, wraps the presets in
 * PresetReferences, sorts them by name and puts them after the optional "No Preset" entry. The
 * entry index ties the parts together: it is the parameter's value, the command name of a menu
 * item and what SelectEntryHandler reads back. A new query or a changed folder flag goes through
 * requestRebuild, which rebuilds at once or by timer.
 */
#include "framework/module/presets/presetparam.h"

#include "framework/core/containers/unknownlist.h"
#include "framework/core/messaging/message.h"
#include "framework/core/text/localstring.h"
#include "framework/module/presets/objectpresetcollection.h"
#include "framework/module/presets/preset.h"
#include "framework/module/presets/presetmanager.h"
#include "framework/module/presets/presetmetaattributes.h"
#include "platform/base/refcounted.h"
#include "platform/zykgui/commands/commandmsg.h"
#include "platform/zykgui/commands/icommandtable.h"
#include "platform/zykgui/commands/imenu.h"
#include "platform/zyktext/variant.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace Zyk
{

ZYK_DEFINE_CLASS(PresetReference, Object)
ZYK_DEFINE_CLASS(PresetParam, MenuParam)
ZYK_DEFINE_CLASS_UID(PresetParam, 0x827D9A8E, 0xE871, 0x4681, 0x80, 0x39, 0xED, 0xDF, 0x8F, 0xF5, 0x32, 0x30)
ZYK_DEFINE_CLASS_NAMESPACE(PresetParam, "Host")

namespace
{

ZYK_BEGIN_LOCAL_STRINGS("Presets")
LocalString kNoPresetTitle("No Preset");
ZYK_END_LOCAL_STRINGS

const String& slash()
{
    static const String text = String::constant("/");
    return text;
}

// Drops a single slash, so "/Bass/Soft" and "Bass/Soft" name the same folder when paths are built
// or compared.
String withoutLeadingSlash(const String& folder)
{
    if (!folder.isEmpty() && folder.charAt(0) == u'/')
        return folder.subString(1);
    return folder;
}

String folderOf(IPreset& preset)
{
    IAttributes* meta = preset.getMetaInfo();
    return meta ? withoutLeadingSlash(PresetMetaAttributes(*meta).getSubFolder()) : String();
}

bool byTitle(const PresetReference* a, const PresetReference* b)
{
    return a->compare(*b) < 0;
}

// A level of the folder menu while it is built: its sub-folders and its presets, both kept in
// name order.
struct MenuFolder
{
    String name;
    std::vector<std::unique_ptr<MenuFolder>> folders;
    std::vector<std::pair<const PresetReference*, int32>> presets; // with the entry index

    // Finds or makes the sub-folder. The binary search needs the vector sorted by this same
    // comparison, which inserting at the found position preserves. The folders sit behind
    // unique_ptr, so a reference answered earlier stays valid when a later insertion moves the
    // vector's elements.
    MenuFolder& folderNamed(const String& segment)
    {
        auto at = std::lower_bound(folders.begin(), folders.end(), segment,
                                   [](const std::unique_ptr<MenuFolder>& folder, const String& wanted)
                                   { return folder->name.compare(wanted, false) < 0; });
        if (at != folders.end() && (*at)->name.compare(segment, false) == 0)
            return **at;
        auto folder = std::make_unique<MenuFolder>();
        folder->name = segment;
        return **folders.insert(at, std::move(folder));
    }

    void addPreset(const PresetReference& reference, int32 index)
    {
        // upper_bound places a preset after those of equal name, so namesakes keep the order of
        // their entry indices.
        auto at = std::upper_bound(presets.begin(), presets.end(), &reference,
                                   [](const PresetReference* wanted, const auto& entry)
                                   { return wanted->compare(*entry.first) < 0; });
        presets.insert(at, {&reference, index});
    }
};

// Selects the entry whose index is the item's command name.
class SelectEntryHandler final : public RefCounted<ICommandHandler>
{
public:
    // Held by a shared pointer, so the parameter lives as long as a menu item can still reach this
    // handler.
    explicit SelectEntryHandler(PresetParam& param) : param(&param) {}

    bool checkCommandCategory(const CommandMsg& message) override
    {
        return message.category == PresetParam::kMenuCategory;
    }
    bool interpretCommand(const CommandMsg& message) override
    {
        if (!checkCommandCategory(message))
            return false;
        int64 index = -1;
        // A name that is no number, or an index without an entry, leaves the command unhandled and
        // the value untouched.
        if (!String(message.name.str()).getIntValue(index) || !param->entryAt(int32(index)))
            return false;
        // A check only asks whether the command could run, so it answers true without selecting.
        if (!message.checkOnly())
            param->setValue(Variant(index), true);
        return true;
    }

private:
    SharedPtr<PresetParam> param;
};

void addEntryItem(IContextMenu& menu, PresetParam& param, int32 index, ICommandHandler* handler)
{
    String title;
    param.toString(title, Variant(int64(index)));
    // The index travels as decimal text: entry 12 gets the command name "12", which
    // interpretCommand parses back to 12.
    const std::string name = std::to_string(index);
    menu.addCommandItem(title.getChars(), PresetParam::kMenuCategory, name.c_str(), handler);
}

void emitFolder(IContextMenu& menu, PresetParam& param, const MenuFolder& folder, ICommandHandler* handler)
{
    // Sub-folders come before the folder's own presets. If the menu makes no sub-menu, that whole
    // branch is left out.
    for (const auto& sub : folder.folders)
        if (IContextMenu* subMenu = menu.addSubMenu(sub->name.getChars()))
            emitFolder(*subMenu, param, *sub, handler);
    for (const auto& [reference, index] : folder.presets)
        addEntryItem(menu, param, index, handler);
}

} // namespace

//------------------------------------------------------------------------------------------------
// PresetReference
//------------------------------------------------------------------------------------------------

PresetReference::PresetReference(IPreset* preset) : preset(preset) {}

PresetReference::~PresetReference() = default;

String PresetReference::getFolder() const
{
    return preset ? folderOf(*preset) : String();
}

tresult PresetReference::queryInterface(const UIDBytes& iid, void** object)
{
    // Requests for the preset interfaces go to the wrapped preset, so list users can treat an
    // entry as the preset itself. Without a preset they fall through to the base class.
    if (preset && (UID(iid) == UID(IPreset::iid) || UID(iid) == UID(IMultiPreset::iid)))
        return preset->queryInterface(iid, object);
    return Object::queryInterface(iid, object);
}

bool PresetReference::toString(String& text, int32) const
{
    text = preset ? preset->getName() : String();
    return true;
}

// Equality looks at the name alone: two presets called "Warm" in different folders are equal here.
// Code that must tell them apart has to compare getFolder too, as selectRelativePath does.
bool PresetReference::equals(const Object& other) const
{
    return compare(other) == 0;
}

int32 PresetReference::compare(const Object& other) const
{
    String mine, theirs;
    toString(mine, 0);
    other.toString(theirs, 0);
    return mine.compare(theirs, false);
}

bool PresetReference::getProperty(Variant& value, const CString& name)
{
    // The preset's own properties take precedence, so one it provides under the name
    // "relativePath" hides the path built below.
    if (UnknownPtr<IObject> presetObject{preset.get()})
        if (presetObject->getProperty(value, name))
            return true;
    if (preset && name == "relativePath")
    {
        // Folder "Bass/Soft" and name "Warm" give "Bass/Soft/Warm"; without a folder the result is
        // just "Warm". The variant must hold its own string, since path ends with this block.
        String path = getFolder();
        if (!path.isEmpty())
            path.append(slash());
        path.append(preset->getName());
        value = Variant::held(path);
        return true;
    }
    return Object::getProperty(value, name);
}

//------------------------------------------------------------------------------------------------
// PresetParam
//------------------------------------------------------------------------------------------------

PresetParam::PresetParam(const CString& name) : MenuParam(name), flags(kNoPresetEntry) {}

// The copy shares the query object instead of cloning it. Its timer base starts afresh, so a
// deferred rebuild pending in the other parameter is not carried over.
PresetParam::PresetParam(const PresetParam& other)
    : MenuParam(other), IdleClient(), metaInfo(other.metaInfo), flags(other.flags), presetManager(other.presetManager)
{
}

PresetParam::~PresetParam() = default;

tresult PresetParam::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(ITimerTask, iid, object)
    return MenuParam::queryInterface(iid, object);
}

void PresetParam::setMetaInfo(IAttributes* query)
{
    metaInfo = SharedPtr<IAttributes>(query);
    requestRebuild();
}

// In deferred mode the old entries are still in place when this returns, so indices taken now may
// not fit the list after the timer has fired.
void PresetParam::requestRebuild()
{
    if (flags & kDeferredRebuild)
        startTimer(0, false);
    else
        rebuild();
}

void PresetParam::rebuild()
{
    // A rebuild asked for directly makes a deferred one needless.
    stopTimer();
    removeAll();
    std::vector<PresetReference*> references;
    if (metaInfo)
    {
        // A manager set on this parameter wins over the module's. A null list, as when the store
        // is off, leaves no preset entries.
        IPresetManager& manager = presetManager ? *presetManager : getPresetManager();
        auto list = SharedPtr<IUnknownList>::adopt(manager.getPresets(metaInfo.get(), nullptr));
        if (list)
            for (auto it = SharedPtr<IUnknownIterator>::adopt(list->createIterator()); !it->done();)
                if (UnknownPtr<IPreset> preset{it->nextUnknown()})
                    references.push_back(new PresetReference(preset.get()));
    }
    // Stable, so presets of the same title stay in the order the manager listed them.
    std::stable_sort(references.begin(), references.end(), byTitle);
    // Goes in before the presets and so takes index 0: three presets then have indices 1 to 3,
    // without this entry 0 to 2. buildMenu relies on that position.
    if (flags & kNoPresetEntry)
        appendString(kNoPresetTitle.getText(), -1);
    for (PresetReference* reference : references)
        insertEntry(reference, -1);
    // Signalled once, after the last insertion, so that listeners meet the finished list.
    signalChanged();
}

// Splits at the last slash: "Bass/Soft/Warm" looks for "Warm" in folder "Bass/Soft", and plain
// "Warm" looks among presets without a folder. The first match is selected; without one the value
// stays as it was.
bool PresetParam::selectRelativePath(const String& path)
{
    const int32 cut = path.lastIndex(slash());
    const String folder = cut < 0 ? String() : path.subString(0, cut);
    const String name = cut < 0 ? path : path.subString(cut + 1);
    for (int32 index = 0; index < countEntries(); ++index)
    {
        // The "No Preset" entry is not a PresetReference, so the cast skips it.
        auto* reference = dynamic_cast<PresetReference*>(entryAt(index));
        if (!reference || !reference->getPreset())
            continue;
        if (reference->getPreset()->getName().compare(name, false) == 0 &&
            reference->getFolder().compare(folder, false) == 0)
        {
            setValue(Variant(int64(index)), true);
            return true;
        }
    }
    return false;
}

void PresetParam::buildMenu(IContextMenu& menu)
{
    auto handler = makeShared<SelectEntryHandler>(*this);
    if (!(flags & kShowFolders))
    {
        for (int32 index = 0; index < countEntries(); ++index)
            addEntryItem(menu, *this, index, handler.get());
        return;
    }
    // The tree points at the parameter's entries, so it is built and emitted within this call
    // while they stay unchanged.
    MenuFolder root;
    for (int32 index = 0; index < countEntries(); ++index)
    {
        auto* reference = dynamic_cast<PresetReference*>(entryAt(index));
        if (!reference)
            continue;
        MenuFolder* folder = &root;
        String rest = reference->getFolder();
        // Walks down one segment per round, making folders as needed: "Bass/Soft" goes through
        // "Bass" to "Soft". Empty segments, as in "Bass//Soft", are passed over and make no
        // nameless folder.
        while (!rest.isEmpty())
        {
            const int32 cut = rest.index(slash());
            const String segment = cut < 0 ? rest : rest.subString(0, cut);
            rest = cut < 0 ? String() : rest.subString(cut + 1);
            if (!segment.isEmpty())
                folder = &folder->folderNamed(segment);
        }
        folder->addPreset(*reference, index);
    }
    // The tree holds references only, so the "No Preset" entry is added separately, ahead of the
    // folders.
    if ((flags & kNoPresetEntry) && countEntries() > 0 && !dynamic_cast<PresetReference*>(entryAt(0)))
        addEntryItem(menu, *this, 0, handler.get());
    emitFolder(menu, *this, root, handler.get());
}

bool PresetParam::invokeMethod(Variant& result, IMessage& call)
{
    if (isMessage(call, "setMetaInfo"))
    {
        // An argument that offers no attributes gives a null query, which empties the list of
        // presets.
        UnknownPtr<IAttributes> query{call.getArg(0).getObject()};
        setMetaInfo(query.get());
    }
    else if (isMessage(call, "shouldShowFolders"))
    {
        // Only the folder bit changes; the other flags are kept, and setting the state it already
        // has causes no rebuild.
        const int32 wanted = isTruthy(call.getArg(0)) ? (flags | kShowFolders) : (flags & ~kShowFolders);
        if (wanted != flags)
        {
            flags = wanted;
            requestRebuild();
        }
    }
    else if (isMessage(call, "selectRelativePath"))
    {
        String path;
        call.getArg(0).toString(path);
        selectRelativePath(path);
    }
    else
        return MenuParam::invokeMethod(result, call);
    // True means that the method is known, not that it had an effect: a path that matched no
    // preset also ends here.
    return true;
}

} // namespace Zyk
