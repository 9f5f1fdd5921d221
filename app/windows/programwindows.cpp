/*
 * Opens and tracks the program's windows as records in one list, each tied by index to a frame, a
 * slot that shows one window at a time and may be shared. Opening a window resolves a controller,
 * lets the theme build the content, has the backend make the platform window, restores its stored
 * place and then assigns the frame. Showing, closing and switching change the frame first, then
 * the platform window, and end by copying the result into the visibility parameters. Frame indices
 * in the records stay valid because frames are removed only when the whole list is released.
 */
#include "app/windows/programwindows.h"

#include "framework/components/runtimeenvironment.h"
#include "framework/core/archives/attributes.h"
#include "framework/core/settings/settings.h"
#include "platform/base/icontroller.h"
#include "platform/zykgui/themes/ithememanager.h"
#include "platform/zykgui/themes/theme.h"
#include "platform/zykgui/views/hostview.h"
#include "platform/zykgui/windows/headlesswindow.h"
#include "platform/zykgui/windows/idesktop.h"
#include "platform/zykgui/zykgui.h"
#include "platform/zyksystem/iobjecttable.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/variant.h"

#include <algorithm>
#include <charconv>

namespace Vantorin::QX
{

using namespace Zyk;

namespace
{

constexpr const char* kObjectProtocol = "object://";

Theme* applicationTheme()
{
    // The theme manager loads every theme as the GUI library's Theme.
    return static_cast<Theme*>(RuntimeEnvironment::instance().getTheme());
}

// The full name wins if the theme has it; otherwise everything up to the first slash is dropped,
// so "a/b/c" becomes "b/c". That shorter name is not looked up here: createFormView gets it as it
// is.
std::string formNameIn(const Theme& theme, const std::string& form)
{
    if (theme.getForm(form))
        return form;
    const size_t slash = form.find('/');
    return slash == std::string::npos ? form : form.substr(slash + 1);
}

// "object://<root>/<path>" names the object at path below the root; the root's own name may
// also be left out ("object:///<path>"). Any other object URL names what a module published
// in the object table ("object://NetworkActivityMonitor").
IController* resolveObjectUrl(const std::string& url, SharedPtr<IUnknown>& holder)
{
    const std::string prefix = kObjectProtocol;
    if (url.compare(0, prefix.size(), prefix) != 0)
        return nullptr;
    std::string path = url.substr(prefix.size());
    const size_t slash = path.find('/');
    IObjectNode* node = nullptr;
    if (slash != std::string::npos)
        node = RuntimeEnvironment::instance().lookupChild(String::fromUTF8(path.substr(slash + 1).c_str()));
    UnknownPtr<IController> controller{node};
    // The table is asked with the whole URL, prefix included, and also when a path was given but
    // led to no controller.
    if (!controller)
        controller = UnknownPtr<IController>{GetObjectTable().getObjectByUrl(url.c_str())};
    // The caller gets a plain pointer and must keep holder beside it; the window functions store
    // holder in the record's controller.
    holder = SharedPtr<IUnknown>(controller.get());
    return controller.get();
}

bool bindsCommand(const Theme::WindowClass& windowClass, const CString& category, const CString& name)
{
    // A window class without a command has an empty name, which would otherwise match a request
    // with an empty category and name.
    return !windowClass.commandName.empty() && category == windowClass.commandCategory.c_str() &&
           name == windowClass.commandName.c_str();
}

// The settings key of a window's place: its id with every character that is not a letter or a
// digit as "_" (a panel's id is its entry's name, which comes from the device).
std::string positionKey(const std::string& id)
{
    // "Main/Out 1" becomes "window_Main_Out_1". The loop goes byte by byte, so a two-byte UTF-8
    // letter turns into two underscores.
    std::string key = "window_";
    for (const char c : id)
        key += (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ? c : '_';
    return key;
}

Attributes& positionSettings()
{
    return XmlSettings::getUserSettings().getSectionAttributes(String(ProgramWindows::kPositionsSection));
}

// "x,y" in decimal; false for anything else.
bool parsePosition(const std::string& text, Point& where)
{
    // "-12,40" gives x = -12 and y = 40. "12, 40" fails because from_chars skips no spaces, and
    // "12,40x" fails because the second number must reach the end. On failure the point may
    // already be partly written, so it must not be used.
    const char* end = text.data() + text.size();
    auto [comma, first] = std::from_chars(text.data(), end, where.x);
    if (first != std::errc() || comma == end || *comma != ',')
        return false;
    auto [last, second] = std::from_chars(comma + 1, end, where.y);
    return second == std::errc() && last == end;
}

// Stands in while no backend is set: windows exist and can be drawn to PNG, but showing and hiding
// do nothing. Content without an extent still gets a window of at least 1 by 1.
class HeadlessBackend final : public ProgramWindows::Backend
{
public:
    SharedPtr<Window> createWindow(View* content, const std::string& title, const std::string&) override
    {
        auto window = SharedPtr<HeadlessWindow>::adopt(
            new HeadlessWindow(std::max(1, content->getWidth()), std::max(1, content->getHeight())));
        window->setTitle(title);
        window->setContent(content);
        return SharedPtr<Window>(window.get());
    }
    void setVisible(Window&, bool, bool) override {}
    bool writePng(Window& window, const char* path) override
    {
        // The cast holds only for windows made by this backend, so a window must be written by the
        // backend that created it.
        return static_cast<HeadlessWindow&>(window).renderToPng(path);
    }
};

HeadlessBackend headless;

} // namespace

ProgramWindows& ProgramWindows::instance()
{
    static ProgramWindows windows;
    return windows;
}

// Null returns to the headless backend for making windows and writing PNGs. The pointer is kept as
// given, so the backend must outlive its use here.
void ProgramWindows::setBackend(Backend* newBackend)
{
    backend = newBackend;
}

// Lists the new record but leaves its group, family and frame to the caller, which must set the
// frame before the window is shown. If the backend makes no window, nothing is listed and the
// result is null.
ProgramWindow* ProgramWindows::makeWindow(const std::string& id, View* content, const std::string& title,
                                          const std::string& placeKey)
{
    Backend& maker = backend ? *backend : headless;
    auto record = SharedPtr<ProgramWindow>::adopt(new ProgramWindow);
    record->id = id;
    record->placeKey = placeKey;
    record->window = maker.createWindow(content, title, id);
    if (!record->window)
        return nullptr;
    // The custom views of the content learn that they are in a window now, as in the windows of
    // a window manager: a panel's window size guard, for one, starts then.
    AttachUserControls(*content);
    restorePosition(*record);
    windows.push_back(record);
    return record.get();
}

void ProgramWindows::restorePosition(ProgramWindow& window)
{
    Variant stored;
    Point where;
    const std::string key = positionKey(window.placeKey);
    // A missing entry and one that does not parse are treated alike: the window is centred.
    if (!positionSettings().getAttribute(stored, CString(key.c_str())) ||
        !parsePosition(MutableCString(stored.asString(), kEncodingASCII).str(), where))
    {
        window.window->placeCentred();
        return;
    }
    window.window->setPosition(where);
    // Where the user left it, partly outside the screen too; only a place whose monitor is gone
    // is brought back onto a monitor.
    const Rect frame = window.window->getFrame();
    // The centre of the frame decides, which is why the position is set before the frame is read.
    // With left 1800 and right 2200 the centre is x = 2000; if no monitor covers that point the
    // window is moved, otherwise it may stick out over the edge.
    if (GetDesktop().findMonitor({(frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2}) < 0)
        window.window->moveIntoView();
}

void ProgramWindows::storePosition(const ProgramWindow& window)
{
    const Point where = window.window->getPosition();
    const std::string text = std::to_string(where.x) + "," + std::to_string(where.y);
    const std::string key = positionKey(window.placeKey);
    positionSettings().setAttribute(CString(key.c_str()), Variant::held(String::fromUTF8(text.c_str())), 0);
}

// Creates the window without showing it. An id already in the list gives null, not the existing
// window, and the fallback controller serves when the URL leads to none.
ProgramWindow* ProgramWindows::createWindow(const std::string& id, const std::string& form,
                                            const std::string& controllerUrl, const std::string& group,
                                            const std::string& family, IController* fallback,
                                            const std::string& title)
{
    Theme* theme = applicationTheme();
    if (!theme || find(id))
        return nullptr;
    SharedPtr<IUnknown> holder;
    IController* controller = resolveObjectUrl(controllerUrl, holder);
    if (!controller)
    {
        controller = fallback;
        holder = SharedPtr<IUnknown>(fallback);
    }
    SharedPtr<View> content = theme->createFormView(formNameIn(*theme, form), controller);
    if (!content)
        return nullptr;
    // The place is stored under the title when there is one, so id "p1" with title "Mixer" uses
    // the key "window_Mixer"; without a title the id is used.
    ProgramWindow* window = makeWindow(id, content.get(), title, title.empty() ? id : title);
    if (!window)
        return nullptr;
    window->group = group;
    window->family = family;
    window->controller = holder;
    window->frame = frameFor(group, family, window);
    return window;
}

// The class name serves as the id, so a class has one window at a time: a second call shows the
// open one and ignores the theme passed in.
ProgramWindow* ProgramWindows::openWindowClass(const std::string& className, Theme* theme)
{
    if (ProgramWindow* open = find(className))
    {
        show(open, true);
        return open;
    }
    if (!theme)
        theme = applicationTheme();
    const Theme::WindowClass* windowClass = theme ? theme->getWindowClass(className) : nullptr;
    if (!windowClass)
        return nullptr;
    SharedPtr<IUnknown> holder;
    IController* controller = resolveObjectUrl(windowClass->controller, holder);
    SharedPtr<View> content = theme->createFormView(windowClass->form, controller);
    if (!content)
        return nullptr;
    ProgramWindow* window = makeWindow(className, content.get(), windowClass->title, className);
    if (!window)
        return nullptr;
    window->group = windowClass->group;
    window->controller = holder;
    // The empty family gives this window a frame of its own, whatever its group. The frame has to
    // be set before show, which indexes the frames with it.
    window->frame = frameFor(windowClass->group, std::string(), window);
    window->window->setKeepAbove(windowClass->alwaysOnTop);
    show(window, true);
    return window;
}

bool ProgramWindows::findCommandWindowClass(const CString& category, const CString& name,
                                            std::string& className, Theme*& theme) const
{
    // The application's theme is searched first, so its binding wins over the same command in
    // another theme. When nothing matches, className and theme are left untouched.
    std::vector<Theme*> themes{applicationTheme()};
    IThemeManager& manager = GetThemeManager();
    for (int32 i = 0; i < manager.countThemes(); ++i)
        // The theme manager loads every theme as the GUI library's Theme.
        themes.push_back(static_cast<Theme*>(manager.getThemeAt(i)));
    for (Theme* candidate : themes)
    {
        if (!candidate)
            continue;
        for (const Theme::WindowClass& windowClass : candidate->getWindowClasses())
            if (bindsCommand(windowClass, category, name))
            {
                className = windowClass.name;
                theme = candidate;
                return true;
            }
    }
    return false;
}

// Windows share a frame only if both group and family match and the family is not empty; otherwise
// a new frame is appended. With three frames present, the new index is 3.
int32 ProgramWindows::frameFor(const std::string& group, const std::string& family, const ProgramWindow* self)
{
    // The window is listed already: it must not find its own frame number, which is not set yet.
    if (!family.empty())
        for (const SharedPtr<ProgramWindow>& other : windows)
            if (other.get() != self && other->family == family && other->group == group &&
                other->frame < int32(frames.size()))
                return other->frame;
    frames.push_back(Frame());
    return int32(frames.size()) - 1;
}

// The order matters: the window is hidden and its frame emptied, the parameter set to 0 and the
// position stored while the record still exists; erasing it comes last. The frame itself stays, as
// removing it would shift the indices held by other records.
void ProgramWindows::releaseWindow(ProgramWindow* window)
{
    for (auto it = windows.begin(); it != windows.end(); ++it)
        if (it->get() == window)
        {
            Frame& frame = frames[size_t(window->frame)];
            if (frame.shown == window)
            {
                setVisible(window, false, false);
                frame.shown = nullptr;
                frame.visible = false;
            }
            if (window->visibility)
                window->visibility->setValue(Variant(0), false);
            if (window->window)
                storePosition(*window);
            windows.erase(it);
            return;
        }
}

void ProgramWindows::releaseAll()
{
    while (!windows.empty())
        releaseWindow(windows.back().get());
    // Safe for the indices only now, when no listed record refers to a frame any more.
    frames.clear();
}

bool ProgramWindows::isShown(const ProgramWindow* window) const
{
    if (!window)
        return false;
    const Frame& frame = frames[size_t(window->frame)];
    // Both tests are needed: a closed frame still remembers its window in shown, and a visible
    // frame may be showing another window.
    return frame.visible && frame.shown == window;
}

// Touches the platform window alone; callers keep the frame's state in step themselves.
void ProgramWindows::setVisible(ProgramWindow* window, bool visible, bool activate)
{
    if (backend && window && window->window)
        backend->setVisible(*window->window, visible, activate);
}

// If the frame shows A and B is asked for, A is hidden, B takes its place, and the update then
// sets A's parameter to 0 and B's to 1.
void ProgramWindows::show(ProgramWindow* window, bool activate)
{
    if (!window)
        return;
    Frame& frame = frames[size_t(window->frame)];
    if (frame.shown && frame.shown != window)
        setVisible(frame.shown, false, false);
    frame.shown = window;
    frame.visible = true;
    setVisible(window, true, activate);
    updateVisibility();
}

// Closes the frame, so the window it currently shows is hidden even if the caller named another
// one sharing it. shown is kept; only visible goes false.
void ProgramWindows::close(ProgramWindow* window)
{
    if (!window)
        return;
    Frame& frame = frames[size_t(window->frame)];
    frame.visible = false;
    setVisible(frame.shown ? frame.shown : window, false, false);
    updateVisibility();
}

// Takes note of a window closed from outside: the frame and parameters follow, but the backend is
// not told to hide it. A window its frame is not showing leaves visible as it was.
void ProgramWindows::closedByUser(Window& window)
{
    for (const SharedPtr<ProgramWindow>& record : windows)
        if (record->window.get() == &window)
        {
            Frame& frame = frames[size_t(record->frame)];
            if (frame.shown == record.get())
                frame.visible = false;
            updateVisibility();
            return;
        }
}

// The parameter is given the present state at once, not at the next change. Null detaches the old
// one.
void ProgramWindows::setVisibilityParameter(ProgramWindow* window, IParameter* parameter)
{
    if (!window)
        return;
    window->visibility = SharedPtr<IParameter>(parameter);
    if (parameter)
        parameter->setValue(Variant(isShown(window) ? 1 : 0), false);
}

void ProgramWindows::updateVisibility()
{
    for (const SharedPtr<ProgramWindow>& window : windows)
    {
        if (!window->visibility)
            continue;
        Variant value;
        window->visibility->getValue(value);
        const int32 shown = isShown(window.get()) ? 1 : 0;
        // Writes only on a difference, so parameters that already agree are not set again.
        if (value.asInt() != shown)
            window->visibility->setValue(Variant(shown), false);
    }
}

// Moves other into the frame of shown. With shown in frame 0 and other in frame 2, frame 2 is
// emptied if it held other, and frame 0 then holds other. A closed frame stays closed: other is
// merely remembered there.
void ProgramWindows::switchWindow(ProgramWindow* shown, ProgramWindow* other)
{
    if (!shown || !other || shown == other)
        return;
    // Must be read before other's frame index is overwritten below, or the old frame would keep
    // pointing at a window that has left it.
    Frame& old = frames[size_t(other->frame)];
    if (old.shown == other)
        old.shown = nullptr;
    other->frame = shown->frame;
    Frame& frame = frames[size_t(shown->frame)];
    frame.shown = other;
    setVisible(shown, false, false);
    if (frame.visible)
        setVisible(other, true, false);
    updateVisibility();
}

bool ProgramWindows::writePng(ProgramWindow* window, const std::string& path)
{
    if (!window || !window->window)
        return false;
    Backend& writer = backend ? *backend : headless;
    return writer.writePng(*window->window, path.c_str());
}

// Takes a platform window directly, so it also serves windows that have no record in the list.
bool ProgramWindows::writePng(Window& window, const std::string& path)
{
    Backend& writer = backend ? *backend : headless;
    return writer.writePng(window, path.c_str());
}

ProgramWindow* ProgramWindows::find(const std::string& id) const
{
    for (const SharedPtr<ProgramWindow>& window : windows)
        if (window->id == id)
            return window.get();
    return nullptr;
}

} // namespace Vantorin::QX
