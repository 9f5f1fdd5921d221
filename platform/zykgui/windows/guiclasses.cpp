/*
 * Makes GUI objects that work without a desktop and offers them to the plug-in manager through one
 * factory, registered by a static initializer. A creation goes first to the back ends' factories
 * and reaches the static table of headless classes only when each of them answers
 * kClassNotRegistered. Several headless objects write what they are told into one shared log,
 * which outlives them. The offered switch stands before both steps, so it turns off the whole
 * factory.
 */
#include "platform/zykgui/windows/guiclasses.h"

#include "platform/base/refcounted.h"
#include "platform/base/sharedptr.h"
#include "platform/zykgui/commands/imenu.h"
#include "platform/zykgui/dialogs/headlessdialogs.h"
#include "platform/zykgui/dialogs/ifileselector.h"
#include "platform/zykgui/dialogs/ioptionsdialog.h"
#include "platform/zykgui/views/graphics.h"
#include "platform/zykgui/views/idraghandler.h"
#include "platform/zykgui/views/ihelpattributes.h"
#include "platform/zykgui/views/isprite.h"
#include "platform/zykgui/windows/guiclassfactory.h"
#include "platform/zykgui/windows/iguiclasses.h"
#include "platform/zyksystem/iclassfactory.h"
#include "platform/zyksystem/ipluginmanager.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/cstring.h"
#include "platform/zyktext/string.h"

#include <algorithm>
#include <atomic>
#include <iterator>
#include <map>
#include <vector>

namespace Zyk
{

namespace
{

HeadlessGuiLog& guiLog()
{
    static HeadlessGuiLog* log = new HeadlessGuiLog; // objects may go away while the process ends
    return *log;
}

// The headless menu bar has no menus to show: it keeps the document it was given.
class HeadlessMenuBar final : public RefCounted<IMenuBar>
{
public:
    // Only the address is kept; the document is not opened, so an address that leads nowhere is
    // accepted too. Null leaves the earlier address in the log.
    tresult loadMenuBar(const char* url, IUnknown*, ITranslationTable*) override
    {
        if (!url)
            return kResultFailed;
        guiLog().menuBarUrl = url;
        return kResultOk;
    }
};

class HeadlessNotifyIcon final : public RefCounted<INotifyIcon>
{
public:
    // The log has one set of fields for all icons, so a new icon clears what the one before left
    // there. With two icons alive the count is 2, and the other fields tell of whichever was
    // changed last.
    HeadlessNotifyIcon()
    {
        HeadlessGuiLog& log = guiLog();
        ++log.notifyIconsLive;
        log.notifyIconTitle.clear();
        log.notifyIconVisible = false;
        log.notifyIconSecondForm = false;
    }
    ~HeadlessNotifyIcon() override { --guiLog().notifyIconsLive; }

    void setTitle(const uchar16* title) override { guiLog().notifyIconTitle = String(title).toUtf8(); }
    void setImage(IUnknown* newImage) override { image = SharedPtr<IUnknown>(newImage); }
    void setVisible(bool state) override { guiLog().notifyIconVisible = state; }
    void setSecondFormVisible(bool state) override
    {
        // Both flags follow the state: turning the second form on also shows the icon, and turning
        // it off hides the icon instead of going back to the first form.
        guiLog().notifyIconSecondForm = state;
        guiLog().notifyIconVisible = state;
    }
    void setHandler(IUnknown* newHandler) override { handler = newHandler; }

private:
    SharedPtr<IUnknown> image;
    IUnknown* handler = nullptr; // not retained
};

// The headless sprite image draws its content into an offscreen bitmap of its size.
// The sprite image is also the drag sprite a drag handler moves with the pointer.
class HeadlessSpriteImage final : public RefCounted<ISpriteImage, IDragSprite>
{
public:
    ~HeadlessSpriteImage() override
    {
        // A sprite that goes away while shown gets no hide call, so it clears the flag itself. A
        // hidden one leaves the flag alone, since another sprite may be showing by then.
        if (visible)
            guiLog().spriteVisible = false;
    }
    tresult setup(IView*, const Rect& newSize, IDrawable* newContent, int32 flags) override
    {
        if (!newContent)
            return kResultFailed;
        // The content must be in place before resize, which may draw it at once.
        content = SharedPtr<IDrawable>(newContent);
        resize(newSize, flags);
        return kResultOk;
    }
    IDrawable* getContent() const override { return content.get(); }
    Rect getSize() const override { return size; }
    void redraw(int32 flags) override
    {
        // Without kUpdateNow the request is dropped, not kept for later, and spriteDraws does not
        // count it.
        if (!(flags & kUpdateNow) || !content || size.getWidth() <= 0 || size.getHeight() <= 0)
            return;
        // The bitmap lasts for this call only: the content's drawing code runs and its result is
        // thrown away. The position of size plays no part: a sprite from (10,20) to (110,60) is
        // drawn at (0,0) into a bitmap of 100 by 40.
        Bitmap bitmap(size.getWidth(), size.getHeight());
        Graphics graphics(bitmap);
        content->draw(graphics, {0, 0, size.getWidth(), size.getHeight()});
        ++guiLog().spriteDraws;
    }
    void resize(const Rect& newSize, int32 flags) override
    {
        size = newSize;
        guiLog().spriteWidth = size.getWidth();
        guiLog().spriteHeight = size.getHeight();
        redraw(flags);
    }

    // IDragSprite
    void moveTo(Point where, bool) override
    {
        guiLog().spriteX = where.x;
        guiLog().spriteY = where.y;
    }
    void show(bool) override { guiLog().spriteVisible = visible = true; }
    void hide(bool) override { guiLog().spriteVisible = visible = false; }

private:
    SharedPtr<IDrawable> content;
    Rect size;
    bool visible = false;
};

class HeadlessHelpAttributes final : public RefCounted<IHelpAttributes>
{
public:
    void setHelpText(const char* key, const uchar16* text) override
    {
        if (!key)
            return;
        // Null text removes the entry, so isEmpty can become true again; an empty text is stored
        // and still counts as an entry.
        if (text)
            texts[key] = text;
        else
            texts.erase(key);
    }
    const uchar16* getHelpText(const char* key) const override
    {
        auto found = key ? texts.find(key) : texts.end();
        // The answer is never null. The pointer leads into the stored string, so it holds only
        // until the key's text is set again or removed, or this object goes away.
        return found != texts.end() ? found->second.c_str() : u"";
    }
    bool isEmpty() const override { return texts.empty(); }

private:
    std::map<std::string, std::u16string> texts;
};

// Without a desktop there is no icon theme: file types show the skin's icons only.
class HeadlessFileTypeIcons final : public RefCounted<IFileTypeIcons>
{
public:
    IUnknown* getMimeTypeIcon(const char*, int32, float) override { return nullptr; }
};

IUnknown* createHeadlessFileTypeIcons()
{
    return new HeadlessFileTypeIcons;
}

IUnknown* createAboutDialog()
{
    return createHeadlessDialogRunner();
}

// The order of the rows is the index order of getClassDescription. A lookup stops at the first row
// with the UID, so a second row for the same class would never be used.
const GuiClassEntry kGuiClasses[] = {
    {&kDialogClassID, "UserService", "Dialog", createAboutDialog},
    {&kDialogBuilderClassID, "UserService", "DialogBuilder", createHeadlessDialogRunner},
    {&kMenuClassID, "UserService", "Menu", createMenu},
    {&kMenuBarClassID, "UserService", "MenuBar", createHeadlessMenuBar},
    {&kNotifyIconClassID, "UserService", "NotifyIcon", createHeadlessNotifyIcon},
    {&kKeyBindingEditorClassID, "UserService", "KeyBindingEditor", createHeadlessKeyBindingEditor},
    {&kSpriteImageClassID, "UserService", "SpriteImage", createHeadlessSpriteImage},
    {&kHelpAttributesClassID, "UserService", "HelpAttributes", createHeadlessHelpAttributes},
    {&kOptionsDialogClassID, "UserService", "OptionsDialog", createHeadlessOptionsDialog},
    {&kFileSelectorClassID, "UserService", "FileSelector", createHeadlessFileSelector},
    {&kFileTypeIconsClassID, "UserService", "FileTypeIcons", createHeadlessFileTypeIcons},
};

// Read at each call and not just at registration, so a change takes effect with the next creation
// while the factory stays registered.
std::atomic<bool> offered{true};

// The back ends' factories, newest first (never destroyed: instances may be made while the
// process ends).
std::vector<SharedPtr<IClassFactory>>& backendFactories()
{
    // Made on first use, so the list is ready even when a static initializer elsewhere adds a
    // factory before this file's own statics are set up.
    static auto* factories = new std::vector<SharedPtr<IClassFactory>>;
    return *factories;
}

// A factory over a static table of classes: what a back end offers as its forms.
class GuiClassTableFactory : public RefCounted<IClassFactory>
{
public:
    GuiClassTableFactory(const GuiClassEntry* entries, int32 count, const char* title)
        : entries(entries), count(count), title(title)
    {
    }
    tresult createInstance(const UIDBytes& classID, const UIDBytes& iid, void** object) override
    {
        for (int32 i = 0; i < count; ++i)
            if (*entries[i].classID == classID)
            {
                // adopt takes over the one reference that create returns, and queryInterface gives
                // the caller its own. If the interface is refused, the instance is released on
                // return and the caller gets that error.
                auto created = SharedPtr<IUnknown>::adopt(entries[i].create());
                return created->queryInterface(iid, object);
            }
        return kClassNotRegistered;
    }
    void getVersion(ModuleVersion& version) override { version.title = String(title); }
    int32 getNumClasses() override { return count; }
    bool getClassDescription(ClassDesc& description, int32 index) override
    {
        // getNumClasses is virtual: while the headless forms are withdrawn it answers 0 and each
        // index is refused. Otherwise the 11 rows of kGuiClasses allow 0 to 10.
        if (index < 0 || index >= getNumClasses())
            return false;
        description.classID = *entries[index].classID;
        description.category = String(entries[index].category);
        description.name = String(entries[index].name);
        return true;
    }
    bool getClassAttributes(IUnknown&, const UIDBytes&, int32) override { return false; }

private:
    const GuiClassEntry* entries;
    int32 count;
    const char* title;
};

// The headless forms, after the back ends' factories, while they are offered.
class GuiClassFactory final : public GuiClassTableFactory
{
public:
    GuiClassFactory() : GuiClassTableFactory(kGuiClasses, int32(std::size(kGuiClasses)), "zykgui") {}

    tresult createInstance(const UIDBytes& classID, const UIDBytes& iid, void** object) override
    {
        if (!offered)
            return kClassNotRegistered;
        // Any answer but kClassNotRegistered is final: when a back end makes the class but fails,
        // the error goes to the caller and the headless form is not tried.
        if (tresult result = createFromGuiBackends(classID, iid, object); result != kClassNotRegistered)
            return result;
        return GuiClassTableFactory::createInstance(classID, iid, object);
    }
    // Counts the headless table only; a class that just a back end makes can be created here but
    // is not listed.
    int32 getNumClasses() override { return offered ? GuiClassTableFactory::getNumClasses() : 0; }
};

// Offered as soon as the library is loaded, before any framework code asks; the plug-in
// manager keeps the factory until the process ends.
[[maybe_unused]] const bool registered = []
{
    auto factory = SharedPtr<GuiClassFactory>::adopt(new GuiClassFactory);
    return GetPlugInManager().registerFactory(factory.get()) == kResultOk;
}();

} // namespace

void UseHeadlessGuiClasses(bool state)
{
    offered = state;
}

void AddGuiBackendFactory(IClassFactory* factory)
{
    if (!factory)
        return;
    auto& factories = backendFactories();
    // Adding A and then B gives the order B, A. Adding A again changes nothing, not even its
    // place, so a single removal is enough however often it was added.
    if (std::none_of(factories.begin(), factories.end(),
                     [&](const auto& held) { return held.get() == factory; }))
        factories.insert(factories.begin(), SharedPtr<IClassFactory>(factory));
}

tresult createFromGuiBackends(const UIDBytes& classID, const UIDBytes& iid, void** object)
{
    // A copy: a factory's instance may add or remove factories while it is made.
    const std::vector<SharedPtr<IClassFactory>> backends = backendFactories();
    // The copied references keep a factory alive even if it is removed during its own
    // createInstance; one added meanwhile is first asked at the next creation.
    for (const SharedPtr<IClassFactory>& backend : backends)
        if (tresult result = backend->createInstance(classID, iid, object); result != kClassNotRegistered)
            return result;
    return kClassNotRegistered;
}

IClassFactory* CreateGuiClassFactory(const GuiClassEntry* entries, int32 count, const char* title)
{
    return entries && count > 0 ? new GuiClassTableFactory(entries, count, title ? title : "") : nullptr;
}

void RemoveGuiBackendFactory(IClassFactory* factory)
{
    auto& factories = backendFactories();
    // Drops the list's reference, which may destroy the factory; a factory that is not in the
    // list, or null, changes nothing.
    std::erase_if(factories, [&](const auto& held) { return held.get() == factory; });
}

const HeadlessGuiLog& GetHeadlessGuiLog()
{
    return guiLog();
}

IUnknown* createHeadlessMenuBar()
{
    return new HeadlessMenuBar;
}
IUnknown* createHeadlessNotifyIcon()
{
    return new HeadlessNotifyIcon;
}
IUnknown* createHeadlessSpriteImage()
{
    // The object implements two interfaces, so the conversion to IUnknown goes by way of
    // ISpriteImage to name one path.
    return static_cast<ISpriteImage*>(new HeadlessSpriteImage);
}
void countKeyBindingEditorRun()
{
    // Other files can only read the log, as GetHeadlessGuiLog answers a const reference, so the
    // editor's runs are counted through this function.
    ++guiLog().keyBindingEditorRuns;
}

IUnknown* createHeadlessHelpAttributes()
{
    return new HeadlessHelpAttributes;
}

} // namespace Zyk
