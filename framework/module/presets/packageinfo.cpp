#include "framework/module/presets/packageinfo.h"

#include "framework/core/archives/storableobject.h"
#include "framework/core/archives/xmlarchive.h"
#include "framework/core/archives/xmlparserclient.h"
#include "framework/core/files/filetype.h"
#include "framework/module/tasks/archivehandler.h"
#include "platform/base/istream.h"
#include "platform/zyksystem/ifilesystem.h"
#include "platform/zyktext/variant.h"
#include "platform/zyktext/zyktext.h"

#include <cstring>
#include <utility>
#include <vector>

namespace Zyk
{

namespace
{

constexpr const char* kEntryElement = "Attribute";
constexpr const char* kIdName = "id";
constexpr const char* kValueName = "value";

// "metainfo.xml" in the flat form the writer makes: the root and one "Attribute" element per
// entry, with its "id" and "value". A scan reads thousands of these; the XML archive would make
// an object and a list for every entry on the way. Anything else (another or a nested element,
// another XML attribute, an ID that is not plain ASCII text) stops this reader, and the member
// is then read by the archive as any document is.
class FlatDescriptionReader : public XmlParserClient
{
public:
    std::vector<std::pair<MutableCString, Variant>> entries;

    bool isComplete() const { return rootClosed; }

protected:
    bool readsUtf8() const override { return true; }
    tresult onStartElement(const IString&, const IStringDictionary&) override { return kResultFalse; }
    tresult onEndElement(const IString&) override { return kResultFalse; }
    tresult onStartElementUtf8(const char* name, const XmlAttributeText* attributes, int32 count) override
    {
        if (depth == 0)
        {
            if (rootClosed || std::strcmp(name, PackageInfo::kRootName) != 0)
                return kResultFalse;
            ++depth;
            return kResultOk; // the root's own XML attributes are no entries
        }
        if (depth != 1 || std::strcmp(name, kEntryElement) != 0)
            return kResultFalse;
        ++depth;
        const XmlAttributeText* id = nullptr;
        const XmlAttributeText* value = nullptr;
        for (int32 i = 0; i < count; ++i)
            if (std::strcmp(attributes[i].name, kIdName) == 0 && !id)
                id = &attributes[i];
            else if (std::strcmp(attributes[i].name, kValueName) == 0 && !value)
                value = &attributes[i];
            else
                return kResultFalse;
        if (!id || !isTextId(*id))
            return kResultFalse;
        Variant loaded;
        if (value)
            loaded = valueOf(*value);
        entries.emplace_back(MutableCString(id->value, id->valueLength), loaded);
        return kResultOk;
    }
    tresult onEndElementUtf8(const char*) override
    {
        if (depth == 0)
            return kResultFalse;
        if (--depth == 0)
            rootClosed = true;
        return kResultOk;
    }

private:
    int32 depth = 0;
    bool rootClosed = false;

    // An ID that the archive, too, reads back as this very text: printable ASCII that is not
    // taken for a number (or anything but a string) by the text library.
    static bool isTextId(const XmlAttributeText& id)
    {
        if (id.valueLength <= 0)
            return false;
        for (int32 i = 0; i < id.valueLength; ++i)
            if (uint8(id.value[i]) < 0x20 || uint8(id.value[i]) >= 0x7F)
                return false;
        Variant parsed;
        ParseVariantUtf8(parsed, id.value, id.valueLength);
        return parsed.getType() == VariantData::kString &&
               parsed.asString() == String::fromUTF8(id.value, id.valueLength);
    }

    // As the archive reads a value: a marked string, else a number or a string by its text.
    static Variant valueOf(const XmlAttributeText& value)
    {
        static constexpr char kMarkerUtf8[] = "\xEF\xBF\xB9";
        static_assert(XmlArchive::kStringMarker == 0xFFF9);
        Variant result;
        if (value.valueLength >= 3 && std::memcmp(value.value, kMarkerUtf8, 3) == 0)
            result = Variant::held(String::fromUTF8(value.value + 3, value.valueLength - 3));
        else
            ParseVariantUtf8(result, value.value, value.valueLength);
        return result;
    }
};

} // namespace

ZYK_DEFINE_CLASS(PackageResource, Object)

PackageResource::PackageResource(const CString& key, const String& path, IStorable* data)
    : key(key), path(path), data(data)
{
}

PackageResource::PackageResource(const PackageResource& other)
    : Object(other), key(other.key), path(other.path), data(other.data)
{
}

ZYK_DEFINE_CLASS(PackageInfo, PersistentAttributes)

PackageInfo::PackageInfo()
{
    resources.setOwnsObjects(true);
}

PackageInfo::PackageInfo(const IAttributes& entries) : PackageInfo()
{
    copyFrom(entries);
}

PackageInfo::PackageInfo(const PackageInfo& other) : PersistentAttributes(other)
{
    resources.setOwnsObjects(true);
    for (int32 i = 0, count = other.resources.count(); i < count; ++i)
        resources.add(other.resources.at(i)->clone());
}

PackageResource* PackageInfo::addResource(const CString& key, const String& path, IStorable* data)
{
    auto* resource = new PackageResource(key, path, data);
    setAttribute(key, Variant(path), 0);
    resources.add(resource);
    return resource;
}

bool PackageInfo::loadFlatDescription(ArchiveHandler& package)
{
    auto member =
        SharedPtr<IStream>::adopt(package.openStream(String(kMemberName), IFileSystem::kOpenModeRead));
    if (!member)
        return false;
    FlatDescriptionReader reader;
    if (!reader.parse(*member) || !reader.isComplete())
        return false;
    removeAll();
    for (const auto& [id, value] : reader.entries)
        setAttribute(id, value, kShare);
    return true;
}

bool PackageInfo::loadFromPackage(ArchiveHandler& package)
{
    const bool loaded =
        loadFlatDescription(package) || package.loadObject(String(kMemberName), kRootName, *this);
    for (int32 i = 0, count = resources.count(); i < count; ++i)
    {
        const auto* resource = static_cast<const PackageResource*>(resources.at(i));
        if (resource->getData())
            package.loadStream(resource->getPath(), *resource->getData());
    }
    return loaded;
}

bool PackageInfo::saveToPackage(ArchiveHandler& package)
{
    if (!package.addSaveTask(String(kMemberName), kRootName, *this))
        return false;
    for (int32 i = 0, count = resources.count(); i < count; ++i)
    {
        const auto* resource = static_cast<const PackageResource*>(resources.at(i));
        FileType format;
        if (resource->getData() && resource->getData()->getFormat(format))
            package.addObjectSaveTask(resource->getPath(), *resource->getData());
    }
    return true;
}

} // namespace Zyk
