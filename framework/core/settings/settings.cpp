/*
 * Holds named sections of attributes in memory and moves them to and from an XML file in a
 * settings folder. The two directions mirror each other: a flush lets the listeners write into the
 * sections and then saves, while a restore loads the file and then lets the listeners read. The
 * document queues its sections as objects in the archive's attributes, and each section queues its
 * values the same way. An auto-save signal travels over an atom to the documents registered on it
 * and ends in their flush.
 */
#include "framework/core/settings/settings.h"

#include "framework/core/archives/storage.h"
#include "framework/core/archives/xmlarchive.h"
#include "framework/core/files/nativeurl.h"
#include "framework/core/messaging/message.h"
#include "framework/core/objects/kernel.h"
#include "framework/core/settings/logevent.h"
#include "platform/zyksystem/ifilesystem.h"
#include "platform/zyksystem/ilocalemanager.h"
#include "platform/zyksystem/isystem.h"
#include "platform/zyksystem/safefilewriter.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/variant.h"

#include <algorithm>
#include <climits>
#include <ctime>

namespace Zyk
{

ZYK_DEFINE_CLASS(Settings, Object)
ZYK_DEFINE_CLASS(XmlSettings, Settings)
ZYK_DEFINE_CLASS_FULL(Settings::Section, Object, &::Zyk::MetaClass::newObject<Settings::Section>, "Section",
                      false)

namespace
{

constexpr const char* kRootName = "Settings";
constexpr const char* kDefaultFileName = "UserSettings";
constexpr uint32 kSettingsMacType = 0x54584554; // "TEXT" in memory order
constexpr int32 kFolderPathSize = PATH_MAX;

// Borrowed: the kernel owns the object, and the XmlSettings destructor clears this pointer.
XmlSettings* userSettings = nullptr;

String currentLanguage()
{
    return String(GetLocaleManager().getLanguage());
}

} // namespace

//------------------------------------------------------------------------------------------------
// Settings::Section
//------------------------------------------------------------------------------------------------

Settings::Section::Section(const Section& other) : Object(other), name(other.name)
{
    // Cloned so that changes to the copy do not reach the original; a section without values stays
    // without.
    if (other.values)
        values = SharedPtr<Attributes>::adopt(static_cast<Attributes*>(other.values->clone()));
}

// The caller gets no reference of its own, and a later load of this section replaces the list.
Attributes& Settings::Section::makeAttributes()
{
    if (!values)
        values = SharedPtr<Attributes>::adopt(new Attributes);
    return *values;
}

bool Settings::Section::equals(const Object& other) const
{
    return compare(other) == 0;
}

int32 Settings::Section::compare(const Object& other) const
{
    // Names can only be compared between sections; anything else falls back to the base class
    // order.
    if (!other.isKindOf(Section::kClass))
        return Object::compare(other);
    return name.compare(static_cast<const Section&>(other).name);
}

bool Settings::Section::save(const Storage& storage) const
{
    Attributes& attributes = storage.getAttributes();
    bool done = attributes.setAttribute("path", Variant(name), 0);
    // The call stands before "&& done" so that the values are queued even when the path could not
    // be set. Settings::save keeps the same order for the same reason.
    if (values)
        done = attributes.queueObject("", values.get(), IAttributes::kShare) && done;
    return done;
}

bool Settings::Section::load(const Storage& storage)
{
    Attributes& attributes = storage.getAttributes();
    name = attributes.getText("path");
    SharedPtr<Object> loaded = attributes.unqueueObject("", Attributes::kClass);
    // Whatever the section held before is replaced: a document without values for it leaves null,
    // not an empty list.
    values = loaded ? SharedPtr<Attributes>(static_cast<Attributes*>(loaded.get())) : SharedPtr<Attributes>();
    return true;
}

//------------------------------------------------------------------------------------------------
// Settings
//------------------------------------------------------------------------------------------------

Settings::Settings(const String& name, int32 version) : name(name), version(version) {}

Settings::Settings(const Settings& other)
    : Object(other), firstSubFolder(other.firstSubFolder), secondSubFolder(other.secondSubFolder),
      name(other.name), version(other.version), flags(other.flags)
{
    for (const SharedPtr<Section>& section : other.sections)
        sections.push_back(SharedPtr<Section>::adopt(new Section(*section)));
}

Settings::~Settings()
{
    // Comes first, so that no auto-save message can reach a document that is being taken apart.
    autoSaveObserver.reset(); // unregisters
    listeners.clear();        // borrowed: nothing to give back
}

void Settings::signalAutoSave()
{
    AtomSignal signal(kAutoSaveAtom);
    Message message(kAutoSaveMessage);
    signal.signal(message);
}

void Settings::setNameAndVersion(const String& newName, int32 newVersion)
{
    // On this string class empty() clears the text and isEmpty() is the test. Subfolders therefore
    // have to be set after the name and version, not before.
    firstSubFolder.empty();
    secondSubFolder.empty();
    name = newName;
    version = newVersion;
}

void Settings::setSubFolders(const String& first, const String& second)
{
    firstSubFolder = first;
    secondSubFolder = second;
}

Settings::Section* Settings::getSection(const String& sectionName, bool create)
{
    // A plain search from the front, because load keeps the order of the file and the list may not
    // be sorted.
    for (const SharedPtr<Section>& section : sections)
        if (section->getName() == sectionName)
            return section.get();
    if (!create)
        return nullptr;
    auto section = SharedPtr<Section>::adopt(new Section(sectionName));
    // The new section goes before the first one with a greater name: "B" lands between "A" and
    // "C", and a name greater than all others goes to the end.
    auto at = std::find_if(sections.begin(), sections.end(),
                           [&](const SharedPtr<Section>& other) { return sectionName < other->getName(); });
    sections.insert(at, section);
    return section.get();
}

Attributes& Settings::getSectionAttributes(const String& sectionName)
{
    return getSection(sectionName, true)->makeAttributes();
}

Settings::Section* Settings::getSectionAt(int32 index) const
{
    return index >= 0 && index < countSections() ? sections[std::size_t(index)].get() : nullptr;
}

void Settings::addListener(ISettingsListener* listener)
{
    if (!listener)
        return;
    // There is no check for duplicates: a listener added twice is told twice, and each removal
    // drops one entry.
    listeners.push_back(listener);
    listener->restore(*this);
}

void Settings::removeListener(ISettingsListener* listener)
{
    if (!listener)
        return;
    // Flushing before the entry is erased lets the listener's last state reach the next save. It
    // happens even when the listener was not registered.
    listener->flush(*this);
    auto found = std::find(listeners.begin(), listeners.end(), listener);
    if (found != listeners.end())
        listeners.erase(found);
}

bool Settings::restore()
{
    return false;
}

bool Settings::flush()
{
    return false;
}

void Settings::enableAutoSave()
{
    // A second call keeps the existing registration, so one signal does not flush the document
    // twice.
    if (autoSaveObserver)
        return;
    autoSaveObserver = std::make_unique<AtomObserver>(kAutoSaveAtom);
    autoSaveObserver->setObserver(static_cast<IObserver*>(this));
    autoSaveObserver->enable(true);
}

bool Settings::save(const Storage& storage) const
{
    Attributes& attributes = storage.getAttributes();
    bool done = true;
    if (!name.isEmpty())
        done = attributes.setAttribute("name", Variant(name), 0) && done;
    done = attributes.setInt("version", version) && done;
    // The language at the time of saving, written only under the flag that makes load compare it.
    if (flags & kCheckLanguage)
        done = attributes.setAttribute("language", Variant(currentLanguage()), 0) && done;
    for (const SharedPtr<Section>& section : sections)
        done = attributes.queueObject("", section.get(), IAttributes::kShare) && done;
    return done;
}

bool Settings::load(const Storage& storage)
{
    Attributes& attributes = storage.getAttributes();
    String loadedName = attributes.getText("name");
    int32 loadedVersion = int32(attributes.getInt64("version"));
    // Every check before anything is taken: a refused document leaves the name and version as
    // they were, too (a checked one carries them already).
    if ((flags & kCheckName) && loadedName != name)
        return false;
    // Both this and the name are checked by default, so a document of version 2 refuses a file
    // that carries version 1.
    if ((flags & kCheckVersion) && loadedVersion != version)
        return false;
    if ((flags & kCheckLanguage) && attributes.getText("language") != currentLanguage())
        return false;
    name = loadedName;
    version = loadedVersion;
    // Loading replaces the sections instead of merging them, so section pointers obtained earlier
    // must not be used after a successful load.
    sections.clear();
    // Each call takes one section out of the queue, and a null pointer ends the loop.
    while (SharedPtr<Object> section = attributes.unqueueObject("", Section::kClass))
        sections.push_back(SharedPtr<Section>(static_cast<Section*>(section.get())));
    return true;
}

void Settings::notify(ISubject* subject, IMessage& message)
{
    // flush is virtual: an XmlSettings writes its file here, while a plain document only returns
    // false.
    if (isMessage(message, kAutoSaveMessage))
        flush();
    else
        Object::notify(subject, message);
}

//------------------------------------------------------------------------------------------------
// XmlSettings
//------------------------------------------------------------------------------------------------

XmlSettings::~XmlSettings()
{
    location.reset();
    // Clones and other documents end here too; only the user settings themselves may clear the
    // pointer.
    if (userSettings == this)
        userSettings = nullptr;
}

XmlSettings& XmlSettings::getUserSettings()
{
    if (!userSettings)
    {
        // With an empty name the file becomes "UserSettings" unless the application sets a name
        // before the location is resolved.
        userSettings = new XmlSettings(String(), 1);
        userSettings->enableAutoSave();
        Kernel::instance().addObject(userSettings);
    }
    return *userSettings;
}

const FileType& XmlSettings::getFileType()
{
    static const FileType type(String("User Settings"), String("settings"), String("text/xml"),
                               kSettingsMacType, 0);
    return type;
}

const Url& XmlSettings::getLocation(const String& fileName)
{
    String file = fileName;
    if (file.isEmpty())
        file = LegalFileName(getName());
    if (file.isEmpty())
        file = kDefaultFileName;
    // Each call works out the place again in the same object. restore and flush call this only
    // while there is no location, so a name or subfolder changed later moves the file only after
    // another call to getLocation.
    if (!location)
        location = std::make_unique<Url>();

    // Without subfolders the file lies in the application's own folder, and only then does
    // kAltAppSettingsFolder matter. With one or both set, the path starts at the settings root.
    const bool inRoot = getFirstSubFolder().isEmpty() && getSecondSubFolder().isEmpty();
    uint32 folderCode = ISystem::kSettingsFolder;
    if (inRoot)
        folderCode = (getFlags() & kAltAppSettingsFolder) ? ISystem::kAltAppSettingsFolder
                                                          : ISystem::kAppSettingsFolder;
    char folder[kFolderPathSize] = {};
    if (GetSystem().getLocation(folder, kFolderPathSize, folderCode) != kResultOk)
        folder[0] = 0; // an empty location: opening it fails, nothing is written elsewhere
    location->fromUtf8Path(folder, IUrl::kFolder);
    if (!folder[0])
        location->setUrl(String(), IUrl::kFolder);
    // An empty level is skipped: with only the second name set, the file lies directly in that
    // folder below the root.
    if (!inRoot)
        for (const String* sub : {&getFirstSubFolder(), &getSecondSubFolder()})
            if (!sub->isEmpty())
                location->descend(*sub, IUrl::kFolder);
    location->descend(file, IUrl::kFile);
    // Adds the extension, so "UserSettings" becomes "UserSettings.settings".
    location->setFileType(getFileType(), true);
    return *location;
}

bool XmlSettings::restore()
{
    if (!location)
        getLocation();
    if (!GetFileSystem().fileExists(NativeUrl(*location)))
        return true;
    if (!loadFile(*location))
    {
        // A file refused by load for its name, version or language arrives here as well, not just
        // a damaged one. The listeners are not told and keep the state they have.
        keepUnreadable(*location);
        return false;
    }
    // Runs over a copy, because a listener may add or remove listeners while it is being told,
    // which would invalidate iterators into the member. flush does the same.
    for (ISettingsListener* listener : std::vector<ISettingsListener*>(listeners))
        listener->restore(*this);
    return true;
}

bool XmlSettings::flush()
{
    // Has to come before the save, which writes only what the sections hold by then.
    for (ISettingsListener* listener : std::vector<ISettingsListener*>(listeners))
        listener->flush(*this);
    if (!location)
        getLocation();
    return saveFile(*location);
}

void XmlSettings::keepUnreadable(const IUrl& url)
{
    // The next flush writes the defaults in its place; the user's old settings stay at hand.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // The stamp takes 33 characters and its terminator, which fits into 40.
    char stamp[40];
    std::strftime(stamp, sizeof stamp, " (unreadable %Y-%m-%d %H.%M.%S)", &local);
    String keptName, extension;
    // The stamp goes between name and extension, so the kept file still ends in ".settings".
    url.getName(keptName, false);
    keptName.append(stamp);
    if (url.getExtension(extension) && !extension.isEmpty())
        keptName.append(".").append(extension);
    String fileName;
    url.getName(fileName, true);
    const MutableCString kept(keptName, kEncodingUTF8);
    String message("Settings file \"");
    message.append(fileName);
    // The new name carries no folder, as the file stays beside its old place.
    if (GetFileSystem().renameFile(NativeUrl(url), kept.str(), 0) == kResultOk)
        message.append("\" could not be read; kept as \"").append(keptName).append("\", defaults in use.");
    else
        message.append("\" could not be read and could not be set aside; defaults in use.");
    LogEvent(message, 1).log();
}

bool XmlSettings::loadFile(const IUrl& url)
{
    auto stream =
        SharedPtr<IStream>::adopt(GetFileSystem().openStream(NativeUrl(url), IFileSystem::kOpenModeRead));
    if (!stream)
        return false;
    XmlArchive archive(*stream, nullptr, CString());
    // Ends in Settings::load, which applies the checks chosen by the flags. Called directly,
    // loadFile neither tells the listeners nor changes the kept location.
    return archive.loadObject(kRootName, *this);
}

bool XmlSettings::saveFile(const IUrl& url)
{
    // The old file is never removed first: the new document takes its place only once it is
    // whole on the disk.
    SafeFileWriter file{NativeUrl(url)};
    IStream* stream = file.getStream();
    if (!stream)
        return false;
    {
        // The inner block destroys the archive before the commit, so it is done with the stream by
        // the time the file is put in place.
        XmlArchive archive(*stream, nullptr, CString());
        archive.setOptions(XmlArchive::kNamespace);
        if (!archive.saveObject(kRootName, *this))
            return false;
    }
    // Only this step replaces the old file; the returns above leave without it.
    return file.commit();
}

} // namespace Zyk
