// The records of the preset meta-information store. A record writes its fields into a value
// record as key -> value and reads them back by key; the database keeps one table per record
// class and gives each stored record its id. DataItem is the common base (a file by its url,
// title, use and modification stamps); PresetDescriptor describes one preset file, with the
// preset's description as a data stream (IPresetDataItem); PresetLocation is one scanned
// preset folder; DataStoreInfo a key/value pair.
//
// Records are reference counted and may be held by several threads; each is written by one at
// a time (the store's lock).
#pragma once

#include "framework/core/files/url.h"
#include "framework/core/objects/datetime.h"
#include "framework/core/objects/metaclass.h"
#include "framework/core/objects/object.h"
#include "framework/module/presets/preset.h"
#include "platform/base/istream.h"
#include "platform/base/sharedptr.h"
#include "platform/zyktext/variant.h"

#include <vector>

namespace Zyk
{

struct IFileSystem;

// The values a record writes and reads, by key.
struct IDataValues
{
    virtual void setValue(const char* key, const Variant& value) = 0;
    virtual void setString(const char* key, const String& value) = 0;
    // Empty for a key without value.
    virtual Variant getValue(const char* key) = 0;
    // The value as text, as getValue(key).asString() gives it: a record reads most of its
    // values as texts, and a query's rows hand them over without boxing each in a Variant.
    virtual String getString(const char* key) = 0;

protected:
    ~IDataValues() = default;
};

struct IDataRecord : IUnknown
{
    static constexpr int64 kNotStored = -1;

    // The database sets the record's id when it stores or reads the record.
    virtual void attach(IUnknown* owner, int64 id) = 0;
    virtual int64 getId() const = 0;
    virtual void write(IDataValues& values) const = 0;
    virtual void read(IDataValues& values) = 0;

    // {2D15EF42-2452-43D6-AFFB-24EDD89B3589}
    ZYK_DECLARE_IID(0x2D15EF42, 0x2452, 0x43D6, 0xAF, 0xFB, 0x24, 0xED, 0xD8, 0x9B, 0x35, 0x89)
};

class DataRecord : public Object, public IDataRecord
{
public:
    tresult queryInterface(const UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(Object)

    void attach(IUnknown* owner, int64 id) override;
    int64 getId() const override { return id; }

    // An integer or a floating value (truncated); 0 for anything else.
    static int64 readNumber(IDataValues& values, const char* key);

private:
    int64 id = kNotStored;
};

class DataItem : public DataRecord
{
    ZYK_DECLARE_CLASS(DataItem, DataRecord)

public:
    Url url;
    String title;
    int32 useCount = 0;
    int64 lastUsed = 0;
    int64 modified = 0;

    void write(IDataValues& values) const override;
    void read(IDataValues& values) override;
};

class PresetDescriptor : public DataItem, public IPresetDataItem
{
    ZYK_DECLARE_CLASS(PresetDescriptor, DataItem)

public:
    String category;
    String classID;
    String vendor;
    String creator;
    String generator;
    String subFolder;

    tresult queryInterface(const UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(DataItem)

    void write(IDataValues& values) const override;
    void read(IDataValues& values) override;

    // IPresetDataItem
    const String& getTitle() override { return title; }
    // Made on first use.
    IStream* getDataStream() override;

    // The modification stamp, the preset's description keys, the url and the preset's own
    // description in the data stream.
    void fillFromPreset(IPreset& preset, const IUrl& fileUrl, const DateTime& fileDate);

private:
    SharedPtr<IStream> data;
};

class PresetLocation : public DataItem
{
    ZYK_DECLARE_CLASS(PresetLocation, DataItem)

public:
    uint8 flags = 0; // the scanner's, not stored
};

class DataStoreInfo : public DataRecord
{
    ZYK_DECLARE_CLASS(DataStoreInfo, DataRecord)

public:
    String key;
    String value;

    void write(IDataValues& values) const override;
    void read(IDataValues& values) override;
};

// Orders times and tells changes apart; every month counts 31 days and every year 372.
int64 makeModificationStamp(const DateTime& date);
// When the file's content last changed, in UTC; false when the file system knows no such file.
bool getFileModificationDate(IFileSystem& fileSystem, const IUrl& url, DateTime& date);

// Receives the values a database collects.
struct IValueCollector : IUnknown
{
    virtual int32 countValues() const = 0;
    // Empty outside the range.
    virtual Variant getValue(int32 index) const = 0;
    virtual void appendValue(const Variant& value) = 0;
    virtual void setValue(int32 index, const Variant& value) = 0;

    // {929F632D-0B8F-4594-A50F-D33DB19FA4C5}
    ZYK_DECLARE_IID(0x929F632D, 0x0B8F, 0x4594, 0xA5, 0x0F, 0xD3, 0x3D, 0xB1, 0x9F, 0xA4, 0xC5)
};

class ValueCollector : public Unknown, public IValueCollector
{
public:
    tresult queryInterface(const UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(Unknown)

    int32 countValues() const override { return int32(values.size()); }
    Variant getValue(int32 index) const override;
    void appendValue(const Variant& value) override;
    void setValue(int32 index, const Variant& value) override;

private:
    std::vector<Variant> values;
};

} // namespace Zyk
