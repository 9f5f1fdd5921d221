// ProgramWindows: the program's own windows, made from forms of the application's theme and
// arranged in frames. A frame shows one of its windows at a time; the windows of one window
// group that name the same tab family share one frame (the device tabs switch between them),
// every other window has a frame of its own. Windows are found by their id.
//
// A window's place on the desktop is kept in the user settings (section "WindowPositions") when
// the window goes, and a window of the same key is put there again when it is made (moved onto
// a monitor when none holds its centre any more); one without a stored place opens centred on
// the launcher's monitor (Window::placeCentred). The key is the title of a window
// made with one (a device's panel: the device's name, while its entry's id may change with each
// announcement, as a demo's does), else the window's id.
//
// Where a window appears is the back end's business: the headless one (the default) keeps
// offscreen windows that render to PNG; a program with a display installs one that makes real
// windows. The manager keeps the window records and the frames' state; main thread only.
#pragma once

#include "platform/base/iparameter.h"
#include "platform/base/sharedptr.h"
#include "platform/zykgui/windows/window.h"
#include "platform/zyktext/cstring.h"

#include <string>
#include <vector>

namespace Zyk
{
struct IController;
class Theme;
} // namespace Zyk

namespace Vantorin::QX
{

// One window of the program: its id, its group and tab family, its view tree and the object
// that handles it. Counted; the manager holds one reference until the window is released.
class ProgramWindow final : public Zyk::RefCounted<Zyk::IUnknown>
{
public:
    std::string id;
    std::string group;
    std::string family;
    Zyk::SharedPtr<Zyk::Window> window;
    Zyk::SharedPtr<Zyk::IUnknown> controller; // keeps the form's controller alive
    Zyk::IUnknown* handler = nullptr;         // not counted: the handler releases the window first
    Zyk::int32 frame = 0;
    std::string placeKey; // the key of its place in the user settings
    // Follows whether the window is shown (1) or not (0), set by the manager as that changes: a
    // launcher row's "openWindow" is pressed while its panel's window shows.
    Zyk::SharedPtr<Zyk::IParameter> visibility;
};

// What a window back end reports to the manager. A back end in a module of its own (the GTK
// front end) reaches the manager only through this, by a virtual call.
class ProgramWindowsListener
{
public:
    // The user closed the window (its frame is hidden, the window stays).
    virtual void closedByUser(Zyk::Window& window) = 0;

protected:
    ~ProgramWindowsListener() = default;
};

class ProgramWindows final : public ProgramWindowsListener
{
public:
    // How windows appear: the headless back end answers offscreen windows and ignores showing.
    struct Backend
    {
        virtual ~Backend() = default;
        // id: the window's id ("Launcher" for the launcher's window class).
        virtual Zyk::SharedPtr<Zyk::Window> createWindow(Zyk::View* content, const std::string& title,
                                                         const std::string& id) = 0;
        virtual void setVisible(Zyk::Window& window, bool visible, bool activate) = 0;
        // The window's pixels as a PNG file at a native path; false when it cannot be written.
        virtual bool writePng(Zyk::Window& window, const char* path) = 0;
    };

    static constexpr const char* kPositionsSection = "WindowPositions";

    static ProgramWindows& instance();

    // Not owned; null gives the headless back end back.
    void setBackend(Backend* backend);
    bool isHeadless() const { return backend == nullptr; }

    // A window of the form (a "<theme>/<form>" name is looked up without the theme's prefix when
    // the theme has no form of the whole name) bound to the object the controller URL names
    // ("object://<root>/<path below the root>"), else to fallback, titled title (UTF-8). Not
    // shown yet. Null when the theme has no such form or a window of the id exists.
    ProgramWindow* createWindow(const std::string& id, const std::string& form,
                                const std::string& controllerUrl, const std::string& group,
                                const std::string& family, Zyk::IController* fallback = nullptr,
                                const std::string& title = std::string());
    // The window of a theme's window class (its form, controller and title, kept above the
    // others when the class says so), made on the first call and shown; the id is the class
    // name. Without a theme, the application's.
    ProgramWindow* openWindowClass(const std::string& className, Zyk::Theme* theme = nullptr);
    // The window class that a loaded theme binds to the command (the application's theme asked
    // first, then the others by their ids) and its theme; false when none does.
    bool findCommandWindowClass(const Zyk::CString& category, const Zyk::CString& name,
                                std::string& className, Zyk::Theme*& theme) const;
    void releaseWindow(ProgramWindow* window);

    bool isShown(const ProgramWindow* window) const;
    void show(ProgramWindow* window, bool activate);
    // Hides the window's frame.
    void close(ProgramWindow* window);
    // The frame that holds shown shows other instead.
    void switchWindow(ProgramWindow* shown, ProgramWindow* other);
    // A back end's report: the user closed the window (its frame is hidden, the window stays).
    void closedByUser(Zyk::Window& window) override;
    // Follows the window's visibility with the parameter (null stops), which takes the present
    // state at once.
    void setVisibilityParameter(ProgramWindow* window, Zyk::IParameter* parameter);

    // The window as it looks now, as a PNG file at a native path.
    bool writePng(ProgramWindow* window, const std::string& path);
    // A window of the process's window host that is not the program's (a plug-in's), the same way.
    bool writePng(Zyk::Window& window, const std::string& path);

    ProgramWindow* find(const std::string& id) const;
    const std::vector<Zyk::SharedPtr<ProgramWindow>>& getWindows() const { return windows; }
    // Releases every window (at the program's end).
    void releaseAll();

private:
    struct Frame
    {
        ProgramWindow* shown = nullptr;
        bool visible = false;
    };

    Backend* backend = nullptr;
    std::vector<Zyk::SharedPtr<ProgramWindow>> windows;
    std::vector<Frame> frames;

    // The frame of the group's window of the same family other than self, else a new one.
    Zyk::int32 frameFor(const std::string& group, const std::string& family, const ProgramWindow* self);
    // Sets each window's visibility parameter that no longer tells its state.
    void updateVisibility();
    void setVisible(ProgramWindow* window, bool visible, bool activate);
    ProgramWindow* makeWindow(const std::string& id, Zyk::View* content, const std::string& title,
                              const std::string& placeKey);
    static void restorePosition(ProgramWindow& window);
    static void storePosition(const ProgramWindow& window);
};

} // namespace Vantorin::QX
