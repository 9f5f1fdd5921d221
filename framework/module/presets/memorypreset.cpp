/*
 * Stores presets in memory as attribute lists and reaches them by url through the user's settings.
 * The handler finds a settings section by the url's host, takes the PresetCategory object kept in
 * it, and finds the preset there by name. MemoryPreset moves a target's state in and out by giving
 * the target's own save and load a Storage over its data list. Saving the settings document
 * carries categories and their presets along, since both save and load themselves. References
 * change hands often here: adopt takes one over, detach gives one away.
 */
#include "framework/module/presets/memorypreset.h"

#include "framework/core/archives/storage.h"
#include "framework/core/files/filetype.h"
#include "framework/core/files/url.h"
#include "framework/core/objects/kernel.h"
#include "framework/module/presets/packageinfo.h"
#include "framework/module/presets/presetmetaattributes.h"
#include "platform/zyktext/variant.h"

namespace Zyk
{

ZYK_DEFINE_CLASS(MemoryPreset, Preset)
ZYK_DEFINE_CLASS(PresetCategory, Object)

namespace
{

constexpr const char* kMetaInfoKey = "metaInfo";
constexpr const char* kDataKey = "data";
constexpr const char* kNameKey = "name";
constexpr const char* kPresetsKey = "presets";

// Not an owning pointer: the first handler made sets it, and only that handler's destructor clears
// it.
MemoryPresetHandler* currentHandler = nullptr;

// The object when it is of class T (or derived), else null.
template <class T>
T* objectAs(Object* object)
{
    return object && object->isKindOf(T::kClass) ? static_cast<T*>(object) : nullptr;
}

} // namespace

// --- MemoryPreset ---

MemoryPreset::MemoryPreset(IUnknown* source)
{
    // PackageInfo is tested first because it is itself an Attributes; the next branch would copy
    // it and the sharing would be lost.
    if (auto* info = unknown_cast<PackageInfo>(source))
        metaInfo = SharedPtr<Attributes>(info);
    else if (auto* list = unknown_cast<Attributes>(source))
        metaInfo = makeShared<Attributes>(*list);
    else
    {
        metaInfo = makeShared<Attributes>();
        // Reached for a null source too, which leaves the list empty. Either way metaInfo is never
        // null, and the code below dereferences it unchecked.
        if (UnknownPtr<IAttributes> foreign(source); foreign)
            metaInfo->copyFrom(*foreign.get());
    }
    setName(PresetMetaAttributes(*metaInfo).getTitle());
}

MemoryPreset::MemoryPreset(const MemoryPreset& other)
    : Preset(other), metaInfo(other.metaInfo), data(other.data)
{
}

bool MemoryPreset::getUrl(Url& url) const
{
    url = Url();
    url.setProtocol(String(MemoryPresetHandler::kProtocol));
    url.setHostName(MemoryPresetHandler::getCategoryName(metaInfo.get()));
    url.setPath(getName(), IUrl::kFile);
    return true;
}

bool MemoryPreset::store(IUnknown* target)
{
    // A new list rather than a cleared one, because copies of this preset share the old list and
    // keep their state.
    data = makeShared<Attributes>();
    Object* object = target ? Object::castFrom(target) : nullptr;
    if (!object)
        return false;
    Storage storage(*data);
    return object->save(storage);
}

bool MemoryPreset::restore(IUnknown* target)
{
    Object* object = target ? Object::castFrom(target) : nullptr;
    if (!object || !data)
        return false;
    Storage storage(*data);
    return object->load(storage);
}

bool MemoryPreset::save(const Storage& storage) const
{
    Attributes& attributes = storage.getAttributes();
    // The copy is a plain list even where metaInfo is a PackageInfo, and later edits of metaInfo
    // do not reach what was saved.
    auto copy = makeShared<Attributes>(*metaInfo);
    attributes.setObject(CString(kMetaInfoKey), copy.get(), IAttributes::kShare);
    // Without a stored state an empty value is written under the key; load finds no list there and
    // leaves data null, so restore goes on returning false.
    if (data)
        attributes.setObject(CString(kDataKey), data.get(), IAttributes::kShare);
    else
        attributes.setAttribute(CString(kDataKey), Variant(), 0);
    return true;
}

bool MemoryPreset::load(const Storage& storage)
{
    Attributes& attributes = storage.getAttributes();
    // Anything but an attribute list under the key counts as missing, and an empty list takes its
    // place to keep metaInfo non-null.
    if (auto* stored = objectAs<Attributes>(attributes.getObject(CString(kMetaInfoKey))))
        metaInfo = SharedPtr<Attributes>(stored);
    else
        metaInfo = makeShared<Attributes>();
    if (auto* stored = objectAs<Attributes>(attributes.getObject(CString(kDataKey))))
        data = SharedPtr<Attributes>(stored);
    else
        data = {};
    // The name is not saved on its own; it is derived from the title again, as in the constructor.
    setName(PresetMetaAttributes(*metaInfo).getTitle());
    return true;
}

// --- PresetCategory ---

PresetCategory::PresetCategory(const String& name) : name(name)
{
    presets.setOwnsObjects(true);
}

MemoryPreset* PresetCategory::getPreset(int32 index) const
{
    // The cast relies on the list holding nothing but memory presets: they enter through
    // addPreset, or through load, which asks for that class.
    return static_cast<MemoryPreset*>(presets.at(index));
}

MemoryPreset* PresetCategory::findPreset(const String& presetName) const
{
    for (Object* object : presets)
        if (object && object->isKindOf(MemoryPreset::kClass))
            if (auto* preset = static_cast<MemoryPreset*>(object);
                preset->getName().compare(presetName, false) == 0)
                return preset;
    return nullptr;
}

void PresetCategory::addPreset(MemoryPreset* preset)
{
    if (!preset)
        return;
    if (MemoryPreset* old = findPreset(preset->getName()))
    {
        // Two presets of one name would leave the newer one unreachable by its url.
        // removeAt hands the list's reference over.
        const int32 place = presets.index(old);
        // Holds the old preset until the end of this block, after the new one is in place. With A,
        // B, C in the list, a new "b" gives A, b, C.
        const auto removed = SharedPtr<Object>::adopt(old);
        presets.removeAt(place);
        presets.insertAt(place, preset);
        return;
    }
    presets.add(preset);
}

bool PresetCategory::removePreset(const String& presetName)
{
    MemoryPreset* preset = findPreset(presetName);
    if (!preset)
        return false;
    // Keeps the preset alive while it is looked up and taken out; the reference is released on
    // return.
    const auto removed = SharedPtr<Object>::adopt(preset);
    presets.removeAt(presets.index(preset));
    return true;
}

bool PresetCategory::save(const Storage& storage) const
{
    Attributes& attributes = storage.getAttributes();
    attributes.setAttribute(CString(kNameKey), Variant::held(name), 0);
    attributes.queueObjects(CString(kPresetsKey), presets, IAttributes::kShare);
    return true;
}

bool PresetCategory::load(const Storage& storage)
{
    Attributes& attributes = storage.getAttributes();
    name = attributes.getText(CString(kNameKey));
    // Loading replaces the presets held so far and does not merge with them.
    presets.removeAll();
    ObjectArray loaded;
    attributes.unqueueObjects(CString(kPresetsKey), loaded, MemoryPreset::kClass);
    // The loaded list owns its presets; the category takes a reference of its own on each.
    for (Object* object : loaded)
        presets.add(SharedPtr<Object>(object).detach());
    return true;
}

// --- MemoryPresetHandler ---

MemoryPresetHandler::MemoryPresetHandler()
{
    if (!currentHandler)
        currentHandler = this;
}

MemoryPresetHandler::~MemoryPresetHandler()
{
    // Does nothing when the settings were never read, so a handler that went unused writes no
    // document.
    flush();
    if (currentHandler == this)
        currentHandler = nullptr;
}

MemoryPresetHandler& MemoryPresetHandler::instance()
{
    // The constructor sets currentHandler, so the dereference below is valid.
    if (!currentHandler)
        Kernel::instance().addObject(new MemoryPresetHandler);
    return *currentHandler;
}

MemoryPresetHandler* MemoryPresetHandler::peekInstance()
{
    return currentHandler;
}

FileType& MemoryPresetHandler::getMemoryPresetFileType()
{
    static FileType type(String("Memory Preset"), String("mempreset"), String(kMimeType), FourCC("TEXT"));
    return type;
}

String MemoryPresetHandler::getCategoryName(IAttributes* metaInfo)
{
    String category = metaInfo ? PresetMetaAttributes(*metaInfo).getClassCategory() : String();
    return category.isEmpty() ? String(kUnknownCategory) : category;
}

String MemoryPresetHandler::getPresetName(const IUrl& url)
{
    String name = url.getPath();
    if (name.length() > 0 && name.charAt(0) == u'/')
        name.remove(0, 1);
    String extension(".");
    extension.append(getMemoryPresetFileType().getExtension());
    // The path "/Warm Pad.mempreset" is "Warm Pad.mempreset" by now, 18 characters, less 10 for
    // the extension gives 8, and "Warm Pad" remains. A name that is nothing but the extension
    // gives 0 and is kept whole, so cutting never leaves an empty name.
    const int32 at = name.length() - extension.length();
    if (at > 0 && name.subString(at).compare(extension, false) == 0)
        name.truncate(at);
    return name;
}

Settings& MemoryPresetHandler::getSettings()
{
    // Auto-save is switched on only after restore, once the stored content has been read in.
    if (!settings)
    {
        settings = std::make_unique<XmlSettings>(String(kSettingsName));
        settings->setFlags(Settings::kCheckName);
        settings->restore();
        settings->enableAutoSave();
    }
    return *settings;
}

bool MemoryPresetHandler::flush()
{
    return settings && settings->flush();
}

PresetCategory* MemoryPresetHandler::getCategory(const String& name, bool create)
{
    // Without create a missing section is not added, so a mere lookup leaves the document as it
    // was.
    Settings::Section* section = getSettings().getSection(name, create);
    if (!section)
        return nullptr;
    Attributes& values = section->makeAttributes();
    if (auto* category = objectAs<PresetCategory>(values.getObject(CString(kCategoryKey))))
        return category;
    if (!create)
        return nullptr;
    auto* category = new PresetCategory(name);
    // kTake hands over the reference from new. The section owns the category, and the caller gets
    // a borrowed pointer.
    values.setObject(CString(kCategoryKey), category, IAttributes::kTake);
    return category;
}

bool MemoryPresetHandler::canHandle(IUnknown* target)
{
    // The same cast that store and restore make, so a target refused here would fail there as
    // well.
    return target && Object::castFrom(target) != nullptr;
}

bool MemoryPresetHandler::getWriteLocation(Url& url, IAttributes* metaInfo)
{
    url = Url();
    url.setProtocol(String(kProtocol));
    url.setHostName(getCategoryName(metaInfo));
    url.setPath(String(), IUrl::kFolder);
    return true;
}

bool MemoryPresetHandler::getReadLocation(Url& url, IAttributes* metaInfo, int32 index)
{
    // For any other index the url is left untouched.
    return index == 0 && getWriteLocation(url, metaInfo);
}

IPreset* MemoryPresetHandler::openPreset(const IUrl& url, IUnknown*)
{
    if (url.getProtocol().compare(String(kProtocol), false) != 0)
        return nullptr;
    PresetCategory* category = getCategory(url.getHostName(), false);
    MemoryPreset* preset = category ? category->findPreset(getPresetName(url)) : nullptr;
    // The caller gets a reference of its own, so the preset outlives its removal from the
    // category.
    return preset ? SharedPtr<IPreset>(static_cast<IPreset*>(preset)).detach() : nullptr;
}

IPreset* MemoryPresetHandler::createPreset(const IUrl& url, IAttributes* metaInfo)
{
    PresetCategory* category = getCategory(url.getHostName(), true);
    if (!category)
        return nullptr;
    // Only the url's host is used; the name under which openPreset will find the preset is the
    // title in the meta information.
    auto preset = makeShared<MemoryPreset>(metaInfo);
    // Three references are in play: the category's, the caller's from the line below, and the
    // local one, which goes on return.
    category->addPreset(SharedPtr<MemoryPreset>(preset).detach());
    return SharedPtr<IPreset>(static_cast<IPreset*>(preset.get())).detach();
}

} // namespace Zyk
