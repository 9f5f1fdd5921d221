// PresetStore: the preset manager's view of the meta-information database. It finds the
// descriptors of a preset file, of a folder and of a target (a class, or a category when the
// class is not named), tells whether a target has presets or a preset of a title, keeps the
// keys of the targets that have presets, and drops the records of a folder that went away.
// A folder means the folder and what lies below it, never a neighbour whose name merely starts
// the same way. PresetSearcher runs the browser's text search over the same records.
//
// The store is the module's DataStore, not retained: the kernel owns it. The known keys are
// read and changed only under the preset manager's lock; the database under the store's.
#pragma once

#include "framework/core/files/url.h"
#include "framework/core/text/stringlist.h"
#include "framework/module/isearch.h"
#include "framework/module/presets/datarecord.h"
#include "framework/module/presets/datastore.h"
#include "framework/module/presets/queryexpression.h"
#include "platform/base/sharedptr.h"

namespace Zyk
{

struct IAttributes;
struct IProgressNotify;
struct IUnknownList;

class PresetStore
{
public:
    static constexpr const char* kUrlKey = "url";
    static constexpr const char* kTitleKey = "title";
    static constexpr const char* kCategoryKey = "category";
    static constexpr const char* kClassIDKey = "classID";
    static constexpr const char* kVendorKey = "vendor";

    explicit PresetStore(DataStore& store);

    // Readies a store for the preset records: the descriptors with their indexes on category
    // and class, and the scanned locations.
    static void registerRecords(DataStore& store);

    // "Class:ID" when it is not empty, else "Class:Category".
    static String getTargetKey(IAttributes& metaInfo);
    // classID equal to "Class:ID", or category equal to "Class:Category" without one.
    static SharedPtr<IExpression> getTargetExpression(IAttributes& metaInfo);

    // The class IDs of the descriptors that name one, then the categories of those that do not.
    void reloadKnownKeys();
    bool hasPresets(IAttributes& metaInfo) const;
    // A descriptor titled name, of the target when meta information is given.
    bool presetExists(IAttributes* metaInfo, const String& name);
    // The first descriptor of the url (with its parameters), or null.
    SharedPtr<PresetDescriptor> findByUrl(const IUrl& url);
    // The descriptors of the files in the folder and below it.
    SharedPtr<DataIterator> findUnder(const IUrl& folder);
    // Removes those records; answers how many.
    int32 removeUnder(const IUrl& folder);
    // A new descriptor of the preset stored at url, whose file was modified at fileDate.
    void insertPreset(const IUrl& url, IPreset& preset, const DateTime& fileDate);
    // The descriptor of url written again when the file changed since (another stamp), a new
    // one when there is none; nothing for an unchanged file.
    void presetCreated(const IUrl& url, IPreset& preset, const DateTime& fileDate);
    // Removes the descriptor of the url, when there is one.
    void presetRemoved(const IUrl& url);
    // The presets of the query's target (every preset without a query), opened by their
    // handlers from the records: those in the default handler's write location first, then
    // those elsewhere whose title and sub folder no preset there has. Updates the known keys.
    SharedPtr<IUnknownList> getPresets(IAttributes* query);
    // Whether url lies inside the folder location: same protocol and host, and a path below
    // the location's (case ignored where the file system or the protocol ignores it).
    static bool isInsideFolder(const IUrl& url, const IUrl& location);

    // "Preset:SubFolder" of the preset from the descriptor, when the descriptor names one.
    static void copySubFolder(PresetDescriptor& descriptor, IPreset& preset);

    DataStore& getDataStore() const { return store; }
    const StringList& getKnownKeys() const { return knownKeys; }

private:
    DataStore& store;
    StringList knownKeys;

    void collectKeys(const char* key, const SharedPtr<Expression>& condition);
};

// Runs a text search over the preset descriptors: the records of the category that the
// description's location names (its path) whose title or vendor holds the search terms, where
// "*" in the terms stands for any text and everything else is literal (case ignored). Each hit
// is a new URL of the record, handed to the sink. The preset manager makes it for the browser's
// search, whose thread runs it; the store's lock guards the database. It holds the description
// and refers to the module's store, which outlives it.
class PresetSearcher : public Object, public ISearcher
{
    ZYK_DECLARE_CLASS(PresetSearcher, Object)

public:
    PresetSearcher(DataStore& store, ISearchDescription& description);

    tresult queryInterface(const UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(Object)

    // kResultOk when every hit was handed over, kResultAborted when the progress was canceled.
    tresult find(ISearchResultSink& sink, IProgressNotify* progress) override;

    // "%" then each piece of the terms between "*" followed by "%": "rev*hall" is "%rev%hall%".
    static String makePattern(const String& terms);

private:
    DataStore& store;
    SharedPtr<ISearchDescription> description;
};

} // namespace Zyk
