/*
 * Moves preset records to and from key/value form and derives the time stamp they carry.
 * PresetDescriptor lets DataItem write or read the shared fields first and then handles its own.
 * fillFromPreset builds a descriptor from a preset and its file; it takes a date such as
 * getFileModificationDate delivers and turns it into one comparable number with
 * makeModificationStamp. ValueCollector stands apart as a growing list of values.
 */
#include "framework/module/presets/datarecord.h"

#include "framework/core/containers/memorystream.h"
#include "framework/core/files/nativeurl.h"
#include "framework/module/presets/presetmetaattributes.h"
#include "platform/base/istream.h"
#include "platform/zyksystem/ifilesystem.h"

#include <ctime>

namespace Zyk
{

namespace
{

constexpr int32 kDataStreamCapacity = 1024;

// Writing and reading share these constants, so a renamed key no longer finds values stored under
// the old one. The store spells "url" out itself when it creates its index on DataItem, so that
// text has to change together with this one.
constexpr const char* kUrlKey = "url";
constexpr const char* kTitleKey = "title";
constexpr const char* kUseCountKey = "useCount";
constexpr const char* kLastUsedKey = "lastUsed";
constexpr const char* kModifiedKey = "modified";
constexpr const char* kCategoryKey = "category";
constexpr const char* kClassIDKey = "classID";
constexpr const char* kVendorKey = "vendor";
constexpr const char* kCreatorKey = "creator";
constexpr const char* kGeneratorKey = "generator";
constexpr const char* kSubFolderKey = "subFolder";
constexpr const char* kDataKey = "data";
constexpr const char* kInfoKey = "key";
constexpr const char* kInfoValueKey = "value";

} // namespace

// Creating "DataItem" by name gives a plain Object: the class is only the records' common base.
ZYK_DEFINE_CLASS_FULL(DataItem, Object, &MetaClass::newObject<Object>, nullptr, false)
ZYK_DEFINE_CLASS(PresetDescriptor, DataItem)
ZYK_DEFINE_CLASS(PresetLocation, DataItem)
ZYK_DEFINE_CLASS_FULL(DataStoreInfo, Object, &MetaClass::newObject<DataStoreInfo>, nullptr, false)

tresult DataRecord::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(IDataRecord, iid, object)
    return Object::queryInterface(iid, object);
}

void DataRecord::attach(IUnknown*, int64 newId)
{
    // The owner is not kept. Until the first call the id stays kNotStored (-1).
    id = newId;
}

int64 DataRecord::readNumber(IDataValues& values, const char* key)
{
    const Variant value = values.getValue(key);
    // The type is tested before converting, so a number held as text, such as "12", gives 0
    // instead of being parsed.
    return value.getType() == VariantData::kInt || value.getType() == VariantData::kFloat ? value.asInt64()
                                                                                          : 0;
}

void DataItem::write(IDataValues& values) const
{
    String text;
    url.getUrl(text, true);
    values.setString(kUrlKey, text);
    values.setString(kTitleKey, title);
    // Widened to 64 bits like the two stamps, and narrowed to int32 again in read().
    values.setValue(kUseCountKey, Variant(int64(useCount)));
    values.setValue(kLastUsedKey, Variant(lastUsed));
    values.setValue(kModifiedKey, Variant(modified));
}

void DataItem::read(IDataValues& values)
{
    url.setUrl(values.getString(kUrlKey), IUrl::kDetect);
    title = values.getString(kTitleKey);
    useCount = int32(readNumber(values, kUseCountKey));
    lastUsed = readNumber(values, kLastUsedKey);
    modified = readNumber(values, kModifiedKey);
}

tresult PresetDescriptor::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(IPresetDataItem, iid, object)
    return DataItem::queryInterface(iid, object);
}

void PresetDescriptor::write(IDataValues& values) const
{
    DataItem::write(values);
    values.setString(kCategoryKey, category);
    values.setString(kClassIDKey, classID);
    values.setString(kVendorKey, vendor);
    values.setString(kCreatorKey, creator);
    values.setString(kGeneratorKey, generator);
    values.setString(kSubFolderKey, subFolder);
    // The stream may be null here. getDataStream() is not used because it would create an empty
    // stream, which a const write must not do.
    values.setValue(kDataKey, Variant::borrowedObject(data.get()));
}

void PresetDescriptor::read(IDataValues& values)
{
    DataItem::read(values);
    category = values.getString(kCategoryKey);
    classID = values.getString(kClassIDKey);
    vendor = values.getString(kVendorKey);
    creator = values.getString(kCreatorKey);
    generator = values.getString(kGeneratorKey);
    subFolder = values.getString(kSubFolderKey);
    // Cleared first, so that a record read a second time, now without a stream, does not keep the
    // stream of its earlier contents.
    data = {};
    if (UnknownPtr<IStream> stream(values.getValue(kDataKey).getObject()); stream)
        data = SharedPtr<IStream>(stream.get());
}

IStream* PresetDescriptor::getDataStream()
{
    // The new stream's initial reference is adopted, not retained again. Later calls return the
    // same stream, which this record owns, until read() replaces it.
    if (!data)
        data = SharedPtr<IStream>::adopt(static_cast<IStream*>(new MemoryStream(kDataStreamCapacity)));
    return data.get();
}

void PresetDescriptor::fillFromPreset(IPreset& preset, const IUrl& fileUrl, const DateTime& fileDate)
{
    modified = makeModificationStamp(fileDate);
    // Without meta information the title and the other text fields keep their previous values,
    // while the stamp, the url and the preset's attributes are still taken over.
    if (IAttributes* metaInfo = preset.getMetaInfo())
    {
        PresetMetaAttributes meta(*metaInfo);
        title = meta.getTitle();
        category = meta.getClassCategory();
        classID = meta.getString(PresetMetaAttributes::kClassIDKey);
        vendor = meta.getClassVendor();
        creator = meta.getCreator();
        generator = meta.getString(PresetMetaAttributes::kGeneratorKey);
        subFolder = meta.getSubFolder();
    }
    url.assign(fileUrl);
    preset.storeAttributes(*this);
}

void DataStoreInfo::write(IDataValues& values) const
{
    values.setString(kInfoKey, key);
    values.setString(kInfoValueKey, value);
}

void DataStoreInfo::read(IDataValues& values)
{
    key = values.getString(kInfoKey);
    value = values.getString(kInfoValueKey);
}

bool getFileModificationDate(IFileSystem& fileSystem, const IUrl& url, DateTime& date)
{
    FileInfo info;
    if (fileSystem.getFileInfo(info, NativeUrl(url)) != kResultOk)
        return false;
    const time_t seconds = time_t(info.modifiedSeconds);
    struct tm utc;
    // gmtime_r fills the local buffer, so threads do not share a result. It returns null when the
    // year cannot be represented, and the caller's date is then left untouched.
    if (!gmtime_r(&seconds, &utc))
        return false;
    // The tm structure counts years from 1900 and months from 0: tm_year 124 with tm_mon 2 becomes
    // March 2024.
    date.year = utc.tm_year + 1900;
    date.month = utc.tm_mon + 1;
    date.day = utc.tm_mday;
    date.hour = utc.tm_hour;
    date.minute = utc.tm_min;
    date.second = utc.tm_sec;
    date.millisecond = info.modifiedMilliseconds;
    return true;
}

int64 makeModificationStamp(const DateTime& date)
{
    // The result numbers days without being a calendar count: 1 January of year 1 gives 372 + 31 +
    // 1 - 403 = 1. Order is kept across month ends, since 29 February 2024 gives 752616 and 1
    // March 752619, but a difference of two stamps is not a real duration.
    const int64 days = int64(date.year) * 372 + int64(date.month) * 31 + date.day - 403;
    // Milliseconds are left out, so two changes within the same second get equal stamps.
    return days * 86400 + int64(date.hour) * 3600 + int64(date.minute) * 60 + date.second;
}

tresult ValueCollector::queryInterface(const UIDBytes& iid, void** object)
{
    // Both IDs name the collector's interface.
    static constexpr UIDBytes kOtherCollectorID{0x0EF8F85A, 0x8254, 0x4466, 0xA5, 0x2F, 0x5F,
                                                0x64,       0x4E,   0x73,   0x28, 0x2E};
    if (iid == kOtherCollectorID)
    {
        // The caller receives a reference of its own and has to release it, as with the interfaces
        // answered below.
        retain();
        *object = static_cast<IValueCollector*>(this);
        return kResultOk;
    }
    ZYK_QUERY_INTERFACE(IValueCollector, iid, object)
    return Unknown::queryInterface(iid, object);
}

Variant ValueCollector::getValue(int32 index) const
{
    // The range is tested before the cast to size_t, which would turn -1 into a huge position.
    return index >= 0 && index < countValues() ? values[std::size_t(index)] : Variant();
}

void ValueCollector::appendValue(const Variant& value)
{
    values.push_back(value);
}

void ValueCollector::setValue(int32 index, const Variant& value)
{
    // An index outside the range is ignored and the list does not grow; new entries come only from
    // appendValue().
    if (index >= 0 && index < countValues())
        values[std::size_t(index)] = value;
}

} // namespace Zyk
