/*
 * Keeps one preset as a package file holding a description and one data member. store creates the
 * package, enters the description and the target's data, then writes it out; restore reads the
 * description first because it names the data member to load. Both need a target that is
 * IStorable. The description in metaInfo is shared by all these steps and is read from the file on
 * first demand by getMetaInfo. The attribute methods move the description alone through a preset
 * item's stream.
 */
#include "framework/module/presets/presetfile.h"

#include "framework/components/runtimeenvironment.h"
#include "framework/core/archives/storableobject.h"
#include "framework/core/files/nativeurl.h"
#include "framework/core/objects/debug.h"
#include "framework/module/binaryarchive.h"
#include "framework/module/presets/packageinfo.h"
#include "framework/module/presets/presetmetaattributes.h"
#include "framework/module/tasks/archivehandler.h"
#include "framework/module/tasks/multiprogress.h"
#include "platform/base/istream.h"
#include "platform/zyksystem/confinedpath.h"
#include "platform/zyksystem/ipackagefile.h"
#include "platform/zyksystem/iprogressnotify.h"
#include "platform/zyksystem/isystem.h"
#include "platform/zyksystem/zyksystem.h"

namespace Zyk
{

namespace
{

constexpr const char* kDefaultDataExtension = "bin";
constexpr int32 kApplicationTitleBytes = 256;

// Asked of the system once; the title does not change while the program runs.
const String& applicationName()
{
    // The static is initialized on the first call, and its value is kept even when the system
    // gives no title: the name then stays empty for the rest of the run.
    static const String name = []
    {
        char buffer[kApplicationTitleBytes] = {};
        return GetSystem().getApplicationTitle(buffer, sizeof(buffer)) == kResultOk ? String::fromUTF8(buffer)
                                                                                    : String();
    }();
    return name;
}

String generatorText()
{
    ApplicationInfo info;
    RuntimeEnvironment::instance().getApplicationInfo(info);
    // Title "Studio" and version "2.1" give "Studio/2.1".
    String text = info.title;
    text.append("/");
    text.append(info.version);
    return text;
}

} // namespace

ZYK_DEFINE_CLASS(PresetFile, Preset)

PresetFile::PresetFile() = default;

PresetFile::PresetFile(const IUrl& location, PackageInfo* givenMetaInfo)
    : metaInfo(givenMetaInfo), url(location)
{
    // Given meta information is shared, not copied, and its title names the preset. Without it the
    // name comes from the url, and the file is not opened until getMetaInfo or restore needs it.
    if (metaInfo)
        setName(PresetMetaAttributes(*metaInfo).getTitle());
    else
    {
        String name;
        url.getName(name, false);
        setName(name);
    }
}

// The description is copied in depth, so a later change to one preset's title or data member does
// not reach the other. The progress object is shared by both.
PresetFile::PresetFile(const PresetFile& other)
    : Preset(other), metaInfo(other.metaInfo ? SharedPtr<PackageInfo>::adopt(new PackageInfo(*other.metaInfo))
                                             : SharedPtr<PackageInfo>()),
      progress(other.progress), url(other.url)
{
}

PresetFile::~PresetFile() = default;

void PresetFile::setProgress(IProgressNotify* newProgress)
{
    progress = SharedPtr<IProgressNotify>(newProgress);
}

bool PresetFile::isConfinedMember(const String& path)
{
    // The check works on narrow text, so the name is converted to UTF-8 first.
    MutableCString name(path, kEncodingUTF8);
    return isConfinedMemberName(name.str());
}

String PresetFile::getDataExtension(IStorable& target, FileType& format)
{
    // Cleared first because writeData reads the MIME type from format afterwards, and a target
    // without a format must leave it empty. The extension then falls back to "bin", which makes
    // the member "data.bin".
    format = FileType();
    if (!target.getFormat(format) || format.getExtension().isEmpty())
        return String(kDefaultDataExtension);
    return format.getExtension();
}

bool PresetFile::isReadOnly() const
{
    // Without a url there is no place to write to; store fails in the same case.
    return url.isEmpty();
}

bool PresetFile::getUrl(Url& location) const
{
    // The location is overwritten even when the answer is false, so the caller then holds an empty
    // url.
    location.assign(url);
    return !url.isEmpty();
}

SharedPtr<IPackageFile> PresetFile::openForReading() const
{
    IPackageFile* opened = nullptr;
    // An empty url gives null before any attempt to open. Callers must test the result, and they
    // close the package themselves.
    if (url.isEmpty() || OpenPackageFile(&opened, NativeUrl(url), IPackageFile::kRead, nullptr) != kResultOk)
        return {};
    return SharedPtr<IPackageFile>::adopt(opened);
}

PackageInfo* PresetFile::getMetaInfo()
{
    if (metaInfo)
        return metaInfo.get();
    // Set before the file is opened, so the result is never null: an unreadable file leaves an
    // empty description, and later calls return that one without trying again.
    metaInfo = makeShared<PackageInfo>();
    if (SharedPtr<IPackageFile> package = openForReading())
    {
        auto handler = makeShared<ArchiveHandler>(*package->getFileSystem(), CString(""));
        metaInfo->loadFromPackage(*handler);
        loadExtras(*handler);
        // Must follow loadFromPackage, since it compares the loaded title with the name this
        // preset already has.
        syncTitle();
        package->close();
    }
    return metaInfo.get();
}

void PresetFile::syncTitle()
{
    PresetMetaAttributes meta(*metaInfo);
    const String title = meta.getTitle();
    const String& name = getName();
    if (title == name)
        return;
    // A title with characters that no file name can hold was stored under its legal form.
    if (!title.isEmpty() && name.index(String("_")) >= 0 && LegalFileName(title) == name)
        setName(title);
    else
        meta.setTitle(name); // the file was renamed outside the preset system
}

// Overwrites the three writer keys on each store, so they tell of the program that wrote the file
// last. It also makes sure that metaInfo exists, which store and writeData rely on.
void PresetFile::refreshWriterKeys()
{
    if (!metaInfo)
        metaInfo = makeShared<PackageInfo>();
    PresetMetaAttributes meta(*metaInfo);
    meta.setText(PresetMetaAttributes::kMimeTypeKey, String(getMimeType().str()));
    meta.setText(PresetMetaAttributes::kCreatorKey, applicationName());
    meta.setText(PresetMetaAttributes::kGeneratorKey, generatorText());
}

bool PresetFile::store(IUnknown* target)
{
    IPackageFile* created = nullptr;
    if (url.isEmpty() ||
        OpenPackageFile(&created, NativeUrl(url), IPackageFile::kCreate, nullptr) != kResultOk)
        return false;
    // Adopted at once, so each later return path releases the package.
    auto package = SharedPtr<IPackageFile>::adopt(created);
    ProgressStep work(progress.get());
    auto handler = makeShared<ArchiveHandler>(*package->getFileSystem(), CString(""));
    handler->setProgress(progress.get());
    refreshWriterKeys();
    // The description is queued first so that it leads the package; it is written out last
    // of all, with the data members' names that writeData enters.
    bool stored = metaInfo->saveToPackage(*handler) && writeData(*handler, target);
    if (stored)
    {
        // Writing out gets its own part of the progress, when there is a progress object at all.
        // It is skipped if the description or the data could not be entered.
        auto flushProgress =
            SharedPtr<IProgressNotify>::adopt(progress ? progress->createSubProgress() : nullptr);
        ProgressStep flush(flushProgress.get());
        stored = package->writeOut() == kResultOk;
    }
    package->close();
    return stored;
}

bool PresetFile::restore(IUnknown* target)
{
    SharedPtr<IPackageFile> package = openForReading();
    if (!package)
        return false;
    ProgressStep work(progress.get());
    auto handler = makeShared<ArchiveHandler>(*package->getFileSystem(), CString(""));
    handler->setProgress(progress.get());
    if (!metaInfo)
        metaInfo = makeShared<PackageInfo>();
    // The order matters: readData takes the data member's name from the description loaded just
    // before it. If that load fails, the target is not touched.
    const bool restored = metaInfo->loadFromPackage(*handler) && readData(*handler, target);
    package->close();
    return restored;
}

bool PresetFile::writeData(ArchiveHandler& package, IUnknown* target)
{
    UnknownPtr<IStorable> storable(target);
    if (!storable)
        return false;
    FileType format;
    // A target whose format has the extension "xyz" is saved as the member "data.xyz". The name
    // goes into the description because readData finds the member by it alone.
    String dataFile("data.");
    dataFile.append(getDataExtension(*storable.get(), format));
    PresetMetaAttributes meta(*metaInfo);
    meta.setDataFile(dataFile);
    meta.setText(PresetMetaAttributes::kDataMimeTypeKey, format.getMimeType());
    // Entered under the same name as in the description; a difference between the two would make
    // the preset unreadable.
    return package.addObjectSaveTask(dataFile, *storable.get());
}

bool PresetFile::readData(ArchiveHandler& package, IUnknown* target)
{
    UnknownPtr<IStorable> storable(target);
    if (!storable)
        return false;
    const String dataFile = PresetMetaAttributes(*metaInfo).getDataFile();
    // The name comes from the file's own content, so it is checked before use. A name that is not
    // a plain member of the package ends the restore with a warning and leaves the target as it
    // was.
    if (!isConfinedMember(dataFile))
    {
        MutableCString text(dataFile, kEncodingUTF8);
        debugWarning("Refused preset data member \"%s\": not a member name of the package\n", text.str());
        return false;
    }
    return package.loadStream(dataFile, *storable.get());
}

bool PresetFile::storeAttributes(IPresetDataItem& item)
{
    // Called for its effect: it loads or creates metaInfo, which writeDescription uses without a
    // null test.
    getMetaInfo();
    IStream* stream = item.getDataStream();
    return stream && writeDescription(*stream);
}

bool PresetFile::restoreAttributes(IPresetDataItem& item)
{
    IStream* stream = item.getDataStream();
    if (!stream)
        return false;
    // The stream may still stand at its end after a write, so reading starts again from the
    // beginning.
    stream->seek(0, IStream::kSeekSet);
    if (!readDescription(*stream))
        return false;
    // The item's title names the preset, whatever title the description holds. After a failed read
    // the old name stays.
    setName(item.getTitle());
    return true;
}

bool PresetFile::writeDescription(IStream& stream)
{
    BinaryArchive archive(stream, nullptr, CString(""));
    // Reading and writing must pass the same class name, so a change here has to be made in
    // readDescription too.
    return archive.saveAttributes(getMetaClass().getName(), *metaInfo);
}

bool PresetFile::readDescription(IStream& stream)
{
    // Loaded into a new object and swapped in only on success, so a damaged stream leaves the
    // current description intact.
    auto loaded = makeShared<PackageInfo>();
    BinaryArchive archive(stream, nullptr, CString(""));
    if (!archive.loadAttributes(getMetaClass().getName(), *loaded))
        return false;
    metaInfo = loaded;
    return true;
}

} // namespace Zyk
