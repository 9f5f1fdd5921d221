// A small application for the GTK tests, built as a program builds its own: the test theme's
// forms, a menu bar document and a command file in the test's home, a command handler that
// records what it runs and shows the about box ("Help" "About") as the framework's application
// does, and a main window from a form with the menu bar and "File" "Quit" on its close button.
#pragma once

#include "platform/zykgui/commands/commandmsg.h"
#include "platform/zykgui/commands/icommandtable.h"
#include "platform/zykgui/gtk/gtkhostwindow.h"
#include "platform/zykgui/gtk/gtkmenubar.h"
#include "platform/zykgui/gtk/tests/gtktestsupport.h"
#include "platform/zykgui/themes/theme.h"
#include "platform/zykgui/themes/themesource.h"
#include "platform/zykgui/windows/idesktop.h"
#include "platform/zykgui/windows/iguiclasses.h"
#include "platform/zykgui/zykgui.h"
#include "platform/zyksystem/ifilesystem.h"
#include "platform/zyksystem/ipluginmanager.h"

#include <functional>

namespace GtkTest
{

inline const char* kMenuBarDocument = R"(<?xml version="1.0" encoding="UTF-8"?>
<MenuBar>
  <Menu name="File" title="File">
    <Item category="File" name="Quit" title="Quit"/>
  </Menu>
  <Menu name="View" title="View">
    <Item category="View" name="Show All Devices"/>
    <Item category="View" name="Close All Devices" title="Close All Devices"/>
    <Separator/>
    <Item category="View" name="Nobody Handles" title="Unhandled"/>
  </Menu>
  <Menu name="Help" title="Help">
    <Item category="Help" name="About" title="About Test App"/>
  </Menu>
</MenuBar>
)";

inline const char* kCommandsDocument = R"(<?xml version="1.0" encoding="UTF-8"?>
<Commands>
  <Command category="View" name="Show All Devices"> <Key name="Command+T"/> </Command>
  <Command category="View" name="Close All Devices"> <Key name="Command+Y"/> </Command>
</Commands>
)";

// A file below the test's home as a stream of the file system.
inline SharedPtr<IStream> openHomeFile(const std::string& name, const std::string& content)
{
    const std::string path = std::string(std::getenv("HOME")) + "/" + name;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << content;
    SystemUrl url;
    url.protocol = "file";
    url.path = path.c_str() + 1; // a URL's path has no leading "/"
    return SharedPtr<IStream>::adopt(GetFileSystem().openStream(url, IFileSystem::kOpenRead));
}

// Writes a file of the program's resources ("resource:///<name>"), which the test's home holds.
inline void writeResource(const std::string& name, const std::string& content)
{
    const std::string folder = std::string(std::getenv("HOME")) + "/resources";
    setenv("ZYK_RESOURCE_DIR", folder.c_str(), 1);
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/" + name, std::ios::binary) << content;
}

class TestApplication final : public RefCounted<ICommandHandler>
{
public:
    std::vector<std::string> commands; // "category/name" of each command run
    SharedPtr<Theme> theme;
    SharedPtr<TestController> controller;
    std::function<void()> whileAboutOpen; // runs inside the about box's loop

    bool checkCommandCategory(const CommandMsg&) override { return true; }
    bool interpretCommand(const CommandMsg& message) override
    {
        const std::string command = std::string(message.category.str()) + "/" + message.name.str();
        static const char* const kKnown[] = {"File/Quit", "View/Show All Devices", "View/Close All Devices",
                                             "Help/About"};
        if (std::find(std::begin(kKnown), std::end(kKnown), command) == std::end(kKnown))
            return false;
        if (message.checkOnly())
            return true;
        commands.push_back(command);
        if (command == "File/Quit")
            GetDesktop().exitLoop(0);
        if (command == "Help/About")
            showAbout();
        return true;
    }

    // The about box as the application shows it: the theme's "AboutApplication" view run by
    // the dialog class.
    void showAbout()
    {
        auto view = SharedPtr<IView>::adopt(
            theme->createView("AboutApplication", static_cast<IController*>(controller.get())));
        IDialogRunner* runner = nullptr;
        if (!view || GetPlugInManager().createInstance(kDialogClassID, IDialogRunner::iid,
                                                       reinterpret_cast<void**>(&runner)) != kResultOk)
            return;
        auto held = SharedPtr<IDialogRunner>::adopt(runner);
        if (whileAboutOpen)
            g_idle_add(
                [](gpointer data) -> gboolean
                {
                    (*static_cast<std::function<void()>*>(data))();
                    return G_SOURCE_REMOVE;
                },
                &whileAboutOpen);
        aboutResult = runner->runModal(view.get(), 0x42);
    }
    int32 aboutResult = -1;
};

// The application started: theme, commands, handler, menu bar and the main window.
class GtkAppTest : public testing::Test
{
protected:
    void SetUp() override
    {
        writeTestTheme(folder);
        folder.write("forms/about.xml", R"(<Forms>
  <Form name="AboutApplication" size="240,80" style="Strip">
    <Label name="title" rect="10,10,230,30" title="$APPNAME" textcolor="@text" textfont="@title"/>
  </Form>
</Forms>
)");
        std::string error;
        app = SharedPtr<TestApplication>::adopt(new TestApplication);
        app->theme = Theme::load(ThemeSource::openFolder(folder.getUrl()).get(), "en", error);
        ASSERT_TRUE(app->theme) << error;
        app->controller = SharedPtr<TestController>::adopt(new TestController);
        mute = app->controller->add("mute");
        app->controller->add("fader", -60, 10, false);
        app->controller->add("pan", 0, 1, false);
        app->controller->add("isValueEditing");
        footer = SharedPtr<TestController>::adopt(new TestController);
        footer->add("solo");
        app->controller->addChild("footer", footer.get());
        GetCommandTable().addHandler(app.get());
        ASSERT_EQ(
            GetCommandTable().loadCommands(openHomeFile("app/commands.xml", kCommandsDocument).get(), 1),
            kResultOk);

        IMenuBar* created = nullptr;
        ASSERT_EQ(GetPlugInManager().createInstance(kMenuBarClassID, IMenuBar::iid,
                                                    reinterpret_cast<void**>(&created)),
                  kResultOk);
        menuBar = SharedPtr<IMenuBar>::adopt(created);
        // As the application makes it.
        writeResource("menubar.xml", kMenuBarDocument);
        ASSERT_EQ(menuBar->loadMenuBar("resource:///menubar.xml", nullptr, nullptr), kResultOk);
        window = openWindow("Test/Strip");
        ASSERT_TRUE(window);
    }

    void TearDown() override
    {
        window = nullptr;
        menuBar = nullptr;
        GetCommandTable().removeHandler(app.get());
        flushEvents();
    }

    // A main window from a form of the theme, shown and laid out.
    SharedPtr<GtkHostWindow> openWindow(const char* form)
    {
        auto view = SharedPtr<IView>::adopt(
            app->theme->createView(form, static_cast<IController*>(app->controller.get())));
        View* content = View::fromIView(view.get());
        if (!content)
            return nullptr;
        SharedPtr<GtkHostWindow> opened = GtkHostWindow::createToplevel(content, "Test App");
        opened->setShowsMenuBar(true);
        opened->setCloseCommand("File", "Quit");
        opened->show();
        flushEvents();
        return opened;
    }

    ThemeFolder folder{"gtkapp.theme"};
    SharedPtr<TestApplication> app;
    SharedPtr<TestController> footer;
    TestParam* mute = nullptr;
    SharedPtr<IMenuBar> menuBar;
    SharedPtr<GtkHostWindow> window;
};

} // namespace GtkTest
