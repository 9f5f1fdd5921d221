/*
 * Turns urls and meta information into query conditions on the data store, and the records they
 * find back into presets or search hits. A target is one class ID or one category, and the same
 * choice between them runs through the query conditions and the cached knownKeys. Changes to
 * records are queued on the store and then flushed, while knownKeys changes only in
 * reloadKnownKeys and getPresets, so writing or removing a record leaves hasPresets with its
 * earlier answer until one of them runs. The constructor already queries, so registerRecords has
 * to come first.
 */
#include "framework/module/presets/presetstore.h"

#include "framework/core/archives/iattributes.h"
#include "framework/core/containers/unknownlist.h"
#include "framework/core/files/nativeurl.h"
#include "framework/module/presets/presetfilehandler.h"
#include "framework/module/presets/presetfileregistry.h"
#include "framework/module/presets/presetmetaattributes.h"
#include "platform/zyksystem/ifilesystem.h"
#include "platform/zyksystem/iprogressnotify.h"
#include "platform/zyksystem/zyksystem.h"

#include <vector>

namespace Zyk
{

namespace
{

constexpr int32 kIndexFlag = 1;

// The text of a folder's url without parameters, with "/" at its end.
String folderPrefix(const IUrl& folder)
{
    // Slashes at the end go first, so ".../Lead" and ".../Lead/" give the same prefix ".../Lead/".
    // The one put back keeps a neighbour such as ".../Leads" from matching it.
    String text;
    folder.getUrl(text, false);
    while (!text.isEmpty() && text.charAt(text.length() - 1) == u'/')
        text.truncate(text.length() - 1);
    return text.append("/");
}

bool containsKey(const StringList& keys, const String& key)
{
    for (int32 i = 0; i < keys.count(); ++i)
        if (keys.at(i).compare(key, false) == 0)
            return true;
    return false;
}

} // namespace

PresetStore::PresetStore(DataStore& store) : store(store)
{
    reloadKnownKeys();
}

void PresetStore::registerRecords(DataStore& store)
{
    store.registerClass(PresetDescriptor::kClass);
    store.createIndex(PresetDescriptor::kClass, kCategoryKey, kIndexFlag);
    store.createIndex(PresetDescriptor::kClass, kClassIDKey, kIndexFlag);
    store.registerClass(PresetLocation::kClass);
}

// The choice made here has to stay the one of getTargetExpression and reloadKnownKeys: a key built
// by another rule would miss the cached ones.
String PresetStore::getTargetKey(IAttributes& metaInfo)
{
    PresetMetaAttributes meta(metaInfo);
    String classID = meta.getString(PresetMetaAttributes::kClassIDKey);
    return classID.isEmpty() ? meta.getClassCategory() : classID;
}

SharedPtr<IExpression> PresetStore::getTargetExpression(IAttributes& metaInfo)
{
    PresetMetaAttributes meta(metaInfo);
    const String classID = meta.getString(PresetMetaAttributes::kClassIDKey);
    if (classID.isEmpty())
        return QueryKey(kCategoryKey).equals(Variant::held(meta.getClassCategory()));
    return QueryKey(kClassIDKey).equals(Variant::held(classID));
}

void PresetStore::collectKeys(const char* key, const SharedPtr<Expression>& condition)
{
    auto collector = makeShared<ValueCollector>();
    store.collectValues(*collector, PresetDescriptor::kClass, key, condition.get());
    for (int32 i = 0; i < collector->countValues(); ++i)
    {
        String text;
        if (collector->getValue(i).toString(text))
            knownKeys.add(text);
    }
}

void PresetStore::reloadKnownKeys()
{
    knownKeys.removeAll();
    // The two passes split the records as getTargetKey does: a descriptor with class ID X and
    // category C adds only X, since hasPresets would ask for X and not for C.
    collectKeys(kClassIDKey, QueryKey(kClassIDKey).notEquals(Variant::held(String())));
    collectKeys(kCategoryKey, QueryKey(kClassIDKey).equals(Variant::held(String())));
}

bool PresetStore::hasPresets(IAttributes& metaInfo) const
{
    return containsKey(knownKeys, getTargetKey(metaInfo));
}

bool PresetStore::presetExists(IAttributes* metaInfo, const String& name)
{
    SharedPtr<IExpression> condition = QueryKey(kTitleKey).equals(Variant::held(name));
    if (metaInfo)
    {
        SharedPtr<IExpression> target = getTargetExpression(*metaInfo);
        condition =
            SharedPtr<IExpression>::adopt(new Expression(IExpression::kAnd, target.get(), condition.get()));
    }
    SharedPtr<DataIterator> found = store.query(PresetDescriptor::kClass, condition.get());
    return found && !found->done();
}

SharedPtr<PresetDescriptor> PresetStore::findByUrl(const IUrl& url)
{
    String text;
    url.getUrl(text, true);
    SharedPtr<DataIterator> found =
        store.query(PresetDescriptor::kClass, QueryKey(kUrlKey).equals(Variant::held(text)).get());
    while (found && !found->done())
        if (Object* record = found->next())
            return SharedPtr<PresetDescriptor>(static_cast<PresetDescriptor*>(record));
    return {};
}

SharedPtr<DataIterator> PresetStore::findUnder(const IUrl& folder)
{
    // escapeLike keeps characters of the folder's name that are wildcards in a pattern, such as
    // "%", literal; only the "%" appended afterwards stands for any text.
    const String pattern = Expression::escapeLike(folderPrefix(folder)).append("%");
    return store.query(PresetDescriptor::kClass, QueryKey(kUrlKey).like(pattern).get());
}

int32 PresetStore::removeUnder(const IUrl& folder)
{
    int32 removed = 0;
    SharedPtr<DataIterator> found = findUnder(folder);
    while (found && !found->done())
        if (Object* record = found->next())
        {
            store.queueRemove(*static_cast<PresetDescriptor*>(record));
            ++removed;
        }
    store.flush(true);
    return removed;
}

// Does not look for an existing record of the url: presetCreated asks findByUrl first, and another
// caller has to know that there is none, or the url may end up with two.
void PresetStore::insertPreset(const IUrl& url, IPreset& preset, const DateTime& fileDate)
{
    auto descriptor = makeShared<PresetDescriptor>();
    descriptor->fillFromPreset(preset, url, fileDate);
    store.queueInsert(*descriptor);
    store.flush(true);
}

void PresetStore::presetCreated(const IUrl& url, IPreset& preset, const DateTime& fileDate)
{
    SharedPtr<PresetDescriptor> descriptor = findByUrl(url);
    if (!descriptor)
    {
        insertPreset(url, preset, fileDate);
        return;
    }
    // Stamps are compared for equality, not for age, so a file replaced by an older one is
    // recorded again too.
    if (descriptor->modified == makeModificationStamp(fileDate))
        return;
    descriptor->fillFromPreset(preset, url, fileDate);
    store.queueUpdate(*descriptor);
    store.flush(true);
}

void PresetStore::presetRemoved(const IUrl& url)
{
    if (SharedPtr<PresetDescriptor> descriptor = findByUrl(url))
    {
        store.queueRemove(*descriptor);
        store.flush(true);
    }
}

bool PresetStore::isInsideFolder(const IUrl& url, const IUrl& location)
{
    if (url.getProtocol().compare(location.getProtocol(), false) != 0)
        return false;
    const String& locationPath = location.getPath();
    // A location with neither path nor host takes in every url of its protocol, on whatever host.
    // With a host but no path it takes in that whole host; this is settled before the last
    // character of the path is read below, which an empty path does not have.
    if (locationPath.isEmpty() && location.getHostName().isEmpty())
        return true;
    if (url.getHostName().compare(location.getHostName(), false) != 0)
        return false;
    if (locationPath.isEmpty())
        return true;
    // Only file urls on a case sensitive file system are compared exactly; paths of other
    // protocols ignore case.
    const bool caseSensitive =
        url.getProtocol().compare(String("file"), false) == 0 && GetFileSystem().isCaseSensitive();
    String prefix = locationPath;
    if (prefix.charAt(prefix.length() - 1) != u'/')
        prefix.append("/");
    const String& path = url.getPath();
    // For location "P/Lead" the prefix is "P/Lead/": "P/Lead/a" is inside, "P/Leads/a" is not, and
    // neither is the location itself, whose path is no longer than the prefix.
    return path.length() > prefix.length() &&
           path.subString(0, prefix.length()).compare(prefix, caseSensitive) == 0;
}

SharedPtr<IUnknownList> PresetStore::getPresets(IAttributes* query)
{
    SharedPtr<IExpression> condition = query ? getTargetExpression(*query) : SharedPtr<IExpression>();
    auto result = makeShared<UnknownList>();
    IPresetFileRegistry& registry = getPresetFileRegistry();
    // Stays empty without a default handler; every record then counts as elsewhere and none is
    // hidden.
    Url writeLocation;
    if (IPresetFileHandler* handler = registry.getDefaultHandler())
        handler->getWriteLocation(writeLocation, query);

    std::vector<SharedPtr<PresetDescriptor>> inside, elsewhere;
    SharedPtr<DataIterator> records = store.query(PresetDescriptor::kClass, condition.get());
    while (records && !records->done())
        if (Object* record = records->next())
        {
            SharedPtr<PresetDescriptor> descriptor(static_cast<PresetDescriptor*>(record));
            const bool isInside = !writeLocation.isEmpty() && isInsideFolder(descriptor->url, writeLocation);
            (isInside ? inside : elsewhere).push_back(descriptor);
        }
    // A preset the user keeps in the write location hides its namesake elsewhere.
    std::vector<SharedPtr<PresetDescriptor>> merged = inside;
    for (const SharedPtr<PresetDescriptor>& other : elsewhere)
    {
        // With "Warm" of sub folder "Pads" in the write location, another "Warm" of "Pads" is
        // hidden, but a "Warm" of "Keys" stays. Records elsewhere are not compared with each
        // other, so two namesakes there both stay.
        bool hidden = false;
        for (const SharedPtr<PresetDescriptor>& own : inside)
            hidden = hidden || (own->title.compare(other->title, false) == 0 &&
                                own->subFolder.compare(other->subFolder, false) == 0);
        if (!hidden)
            merged.push_back(other);
    }
    for (const SharedPtr<PresetDescriptor>& descriptor : merged)
    {
        IPresetFileHandler* handler = registry.findHandlerForUrl(descriptor->url);
        auto preset = SharedPtr<IPreset>::adopt(
            handler ? handler->openPreset(descriptor->url, static_cast<IPresetDataItem*>(descriptor.get()))
                    : nullptr);
        if (!preset)
            continue;
        copySubFolder(*descriptor, *preset);
        result->add(preset.get(), true);
    }
    if (query)
    {
        // The target's key is taken out and put back only when a preset could be opened. With keys
        // A, B, C and a query for B the list becomes A, C, B, or A, C when the result is empty;
        // records that no handler opens do not keep a key.
        const String key = getTargetKey(*query);
        std::vector<String> others;
        for (int32 i = 0; i < knownKeys.count(); ++i)
            if (knownKeys.at(i).compare(key, false) != 0)
                others.push_back(knownKeys.at(i));
        knownKeys.removeAll();
        for (const String& other : others)
            knownKeys.add(other);
        if (!result->isEmpty())
            knownKeys.add(key);
    }
    return SharedPtr<IUnknownList>(result.get());
}

void PresetStore::copySubFolder(PresetDescriptor& descriptor, IPreset& preset)
{
    // A descriptor without a sub folder leaves the preset's own value as it is.
    if (IAttributes* metaInfo = preset.getMetaInfo(); metaInfo && !descriptor.subFolder.isEmpty())
        PresetMetaAttributes(*metaInfo).setSubFolder(descriptor.subFolder);
}

ZYK_DEFINE_CLASS_ABSTRACT_HIDDEN(PresetSearcher, Object)

PresetSearcher::PresetSearcher(DataStore& store, ISearchDescription& description)
    : store(store), description(&description)
{
}

tresult PresetSearcher::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(ISearcher, iid, object)
    return Object::queryInterface(iid, object);
}

String PresetSearcher::makePattern(const String& terms)
{
    String pattern("%");
    int32 start = 0;
    // Runs one step past the last character so that the final piece is added as well. "rev*" gives
    // "%rev%" and stops there, while empty terms add an empty piece and give "%%", which matches
    // any text.
    for (int32 i = 0; i <= terms.length(); ++i)
        if (i == terms.length() || terms.charAt(i) == u'*')
        {
            // Terms that end in "*" have nothing after it: the "%" before already says it.
            if (i == terms.length() && start == i && start > 0)
                break;
            pattern.append(Expression::escapeLike(terms.subString(start, i - start))).append("%");
            start = i + 1;
        }
    return pattern;
}

tresult PresetSearcher::find(ISearchResultSink& sink, IProgressNotify* progress)
{
    const IUrl* location = description->getLocation();
    const String category = location ? location->getPath() : String();
    const String pattern = makePattern(description->getTerms());
    // Title and vendor are joined by "or" first and the category by "and" after, so a vendor match
    // in another category does not get through.
    SharedPtr<IExpression> text = QueryKey(PresetStore::kTitleKey)
                                      .like(pattern)
                                      ->orWith(QueryKey(PresetStore::kVendorKey).like(pattern).get());
    SharedPtr<IExpression> condition =
        QueryKey(PresetStore::kCategoryKey).equals(Variant::held(category))->andWith(text.get());
    SharedPtr<DataIterator> found = store.query(PresetDescriptor::kClass, condition.get());
    while (found && !found->done())
    {
        // Asked before each record; hits handed over earlier stay with the sink.
        if (progress && progress->isCanceled())
            return kResultAborted;
        if (Object* record = found->next())
            sink.addResult(static_cast<IUrl*>(new Url(static_cast<PresetDescriptor*>(record)->url)));
    }
    return kResultOk;
}

} // namespace Zyk
