// Settings: what a module remembers between runs (window states, command keys, user options,
// panel states), as a list of named sections that each hold an attribute list. XmlSettings
// keeps the document as an XML file in a settings folder and replaces that file safely: the
// new document goes to a temporary file that is written to the disk before it is renamed over
// the old one, so a failed write never costs the previous file.
//
// Each module has one user settings document (XmlSettings::getUserSettings), which the
// application names after itself, restores at start-up and flushes at shut-down and whenever
// somebody signals "AutoSaveSettings" on the atom "Zyk.Settings" (signalAutoSave). Objects that
// keep their state there register as listeners: they are told to restore when they register
// and when the document is read, and to flush before it is written.
//
// Main thread only; no locks.
#pragma once

#include "framework/core/archives/attributes.h"
#include "framework/core/files/url.h"
#include "framework/core/messaging/atomobserver.h"
#include "platform/zyktext/string.h"

#include <memory>
#include <vector>

namespace Zyk
{

class Settings;

// An object that keeps its state in a settings document. The document holds no reference.
struct ISettingsListener : IUnknown
{
    // Read your state from the document.
    virtual void restore(Settings& settings) = 0;
    // Write your state into the document.
    virtual void flush(Settings& settings) = 0;

    // {F374B83A-5841-4512-B876-C145A49AD528}
    ZYK_DECLARE_IID(0xF374B83A, 0x5841, 0x4512, 0xB8, 0x76, 0xC1, 0x45, 0xA4, 0x9A, 0xD5, 0x28)
};

class Settings : public Object
{
    ZYK_DECLARE_CLASS(Settings, Object)
public:
    enum Flags : int32
    {
        kCheckName = 1,            // a loaded document must carry this name
        kCheckVersion = 2,         // a loaded document must carry this version
        kCheckLanguage = 4,        // the document carries the user-interface language, which must match
        kAltAppSettingsFolder = 8, // kept in the alternative application settings folder ('xAps')
        kNewDocumentFlags = kCheckName | kCheckVersion,
    };

    // A named section of a document. Sections compare by name, case-sensitively.
    class Section : public Object
    {
        ZYK_DECLARE_CLASS(Section, Object)
    public:
        explicit Section(const String& name = String()) : name(name) {}
        // The copy has a copy of the values.
        Section(const Section& other);

        const String& getName() const { return name; }
        // Null until made by getSectionAttributes (or loaded).
        Attributes* getAttributes() const { return values.get(); }
        Attributes& makeAttributes();

        Object* clone() const override { return new Section(*this); }
        bool equals(const Object& other) const override;
        int32 compare(const Object& other) const override;
        // "path", then the values (when there are any) as an unnamed object entry.
        bool save(const Storage& storage) const override;
        bool load(const Storage& storage) override;

    private:
        String name;
        SharedPtr<Attributes> values;
    };

    explicit Settings(const String& name = String(), int32 version = 1);
    // Copies the texts, version, flags and sections; listeners and the auto-save registration
    // stay with the original.
    Settings(const Settings& other);
    ~Settings() override;

    static constexpr const char* kAutoSaveAtom = "Zyk.Settings";
    static constexpr const char* kAutoSaveMessage = "AutoSaveSettings";
    // Sends "AutoSaveSettings" to every observer of the atom "Zyk.Settings".
    static void signalAutoSave();

    const String& getName() const { return name; }
    int32 getVersion() const { return version; }
    int32 getFlags() const { return flags; }
    void setFlags(int32 newFlags) { flags = newFlags; }
    // Empties both subfolders.
    void setNameAndVersion(const String& newName, int32 newVersion);
    // Folders below the settings root ('Sett'); empty for none.
    void setSubFolders(const String& first, const String& second);
    const String& getFirstSubFolder() const { return firstSubFolder; }
    const String& getSecondSubFolder() const { return secondSubFolder; }

    // The section of that exact name in list order; with create a missing one is inserted in
    // name order. No reference for the caller.
    Section* getSection(const String& sectionName, bool create);
    // The values of the section, made (with the section) when missing.
    Attributes& getSectionAttributes(const String& sectionName);
    int32 countSections() const { return int32(sections.size()); }
    Section* getSectionAt(int32 index) const;
    void removeSections() { sections.clear(); }

    // Appends the listener and tells it to restore at once; nothing for null.
    void addListener(ISettingsListener* listener);
    // Tells the listener to flush, then forgets it; nothing for null.
    void removeListener(ISettingsListener* listener);

    // Reads the document from its place and tells the listeners; writes it after telling them.
    // A plain document has no place: false.
    virtual bool restore();
    virtual bool flush();

    // Registers this document on "Zyk.Settings" so that "AutoSaveSettings" flushes it.
    void enableAutoSave();

    Object* clone() const override { return new Settings(*this); }
    // "name" (when not empty), "version", "language" (with kCheckLanguage) and the sections.
    bool save(const Storage& storage) const override;
    // Fails, and changes nothing, when the name, version or language does not match.
    bool load(const Storage& storage) override;
    // "AutoSaveSettings" flushes.
    void notify(ISubject* subject, IMessage& message) override;

protected:
    std::vector<ISettingsListener*> listeners;

private:
    String firstSubFolder;
    String secondSubFolder;
    String name;
    int32 version;
    int32 flags = kNewDocumentFlags;
    std::vector<SharedPtr<Section>> sections;
    std::unique_ptr<AtomObserver> autoSaveObserver;
};

class XmlSettings : public Settings
{
    ZYK_DECLARE_CLASS(XmlSettings, Settings)
public:
    explicit XmlSettings(const String& name = String(), int32 version = 1) : Settings(name, version) {}
    XmlSettings(const XmlSettings& other) : Settings(other) {}
    ~XmlSettings() override;

    // The module's user settings: an empty name, version 1, saved on "AutoSaveSettings"; made
    // on first use and owned by the kernel. No reference for the caller.
    static XmlSettings& getUserSettings();
    // The type of settings files: "User Settings", extension "settings", "text/xml".
    static const FileType& getFileType();

    // Where the document lives: fileName (default: the document name as a legal file name,
    // else "UserSettings") with the extension "settings" in the application settings folder,
    // or below the settings root in the subfolders when they are set. Resolved once and kept.
    const Url& getLocation(const String& fileName = String());

    // Nothing to read counts as success; the listeners are told only after a good read. A file
    // that cannot be read is renamed beside itself with the date and time ("<name> (unreadable
    // 2024-03-05 14.05.09).settings") and a log event of severity 1 says so, so that the next
    // flush does not overwrite it.
    bool restore() override;
    bool flush() override;
    // False when the file cannot be opened or is not a matching document.
    bool loadFile(const IUrl& url);
    // The safe write (SafeFileWriter): a temporary file beside the target is written, handed to
    // the disk and renamed over the target. False when any step fails; the previous file then
    // stays as it was and no temporary file is left behind.
    bool saveFile(const IUrl& url);

    Object* clone() const override { return new XmlSettings(*this); }

private:
    std::unique_ptr<Url> location;

    void keepUnreadable(const IUrl& url);
};

} // namespace Zyk
