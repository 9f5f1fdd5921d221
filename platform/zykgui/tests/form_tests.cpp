// Forms made by createView(form, controller) and bound to parameters: offscreen renders, edit
// gestures in order, repaints limited to the changed control, variants, controller paths and
// object URLs, custom views from the controller's factory, tolerant loading of bad forms,
// "@2x" images at content scale 2 and a golden image.
#include "guitestsupport.h"
#include "platform/zykgui/themes/ithememanager.h"
#include "platform/zykgui/themes/theme.h"
#include "platform/zykgui/themes/themesource.h"
#include "platform/zykgui/views/controls.h"
#include "platform/zykgui/windows/headlesswindow.h"
#include "platform/zykgui/windows/windowmanager.h"
#include "platform/zykgui/zykgui.h"
#include "platform/zyksystem/iobjecttable.h"
#include "platform/zyksystem/ipackagefile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

using namespace Zyk;
using namespace GuiTest;

namespace
{

// Where the test strip puts its controls (window coordinates).
constexpr Point kMuteCentre{20, 180};
constexpr Point kSoloCentre{60, 185};
// Both kMuteCentre and the repaint test depend on this rectangle, whose middle is (20, 180).
constexpr Rect kMuteRect{0, 170, 40, 190};

// Gives each test a loaded theme and two controllers with parameters, the second being the child
// "footer" of the first. A test calls show() to build a form on the main controller and then works
// through the window, the parameters and the controllers' logs.
class FormTest : public ::testing::Test
{
protected:
    FormTest()
    {
        // The theme's files must exist before the folder is opened and loaded. A test that adds a
        // form later has to load the theme again.
        writeTestTheme(folder);
        SharedPtr<ThemeSource> source = ThemeSource::openFolder(folder.getUrl());
        std::string error;
        theme = Theme::load(source.get(), "en", error);
        EXPECT_TRUE(theme) << error;
        controller = SharedPtr<TestController>::adopt(new TestController);
        fader = controller->add("fader", -60, 10, false);
        pan = controller->add("pan", 0, 1, false);
        mute = controller->add("mute");
        editing = controller->add("isValueEditing");
        // The footer keeps a log of its own, so an edit of solo can be told from an edit on the
        // main controller.
        footer = SharedPtr<TestController>::adopt(new TestController);
        solo = footer->add("solo");
        controller->addChild("footer", footer.get());
    }

    // The form in a headless window of its size.
    SharedPtr<View> show(const char* formName, float scale = 1.f)
    {
        // A form that cannot be made gives null, which the tests check before they go on. Calling
        // show() again replaces the window, so one test can look at several forms or scales.
        SharedPtr<IView> made =
            SharedPtr<IView>::adopt(theme->createView(formName, static_cast<IController*>(controller.get())));
        SharedPtr<View> view(View::fromIView(made.get()));
        if (!view)
            return nullptr;
        window =
            SharedPtr<HeadlessWindow>::adopt(new HeadlessWindow(view->getWidth(), view->getHeight(), scale));
        window->setContent(view.get());
        // The first render and the delivery of waiting notifications leave the window with nothing
        // to repaint. Clearing the log after them makes it start with the test's own edits.
        window->render();
        deliver();
        controller->log.clear();
        return view;
    }

    // Looks for a fragment in the warnings the theme has gathered. They belong to the theme and
    // not to one form, so a check that a warning is absent has to come before anything that raises
    // it.
    bool hasWarning(const std::string& part) const
    {
        for (const std::string& warning : theme->getWarnings())
            if (warning.find(part) != std::string::npos)
                return true;
        return false;
    }

    // Declared first and so destroyed last, after the theme and the window.
    ThemeFolder folder{"form.theme"};
    SharedPtr<Theme> theme;
    SharedPtr<TestController> controller, footer;
    // Plain pointers for the tests' convenience; solo belongs to the footer, the others to the
    // main controller.
    TestParam *fader, *pan, *mute, *editing, *solo;
    SharedPtr<HeadlessWindow> window;
};

// A view of this library that a controller's factory hands out.
class MeterView final : public View
{
protected:
    void draw(Graphics& graphics) override
    {
        // One flat colour, so a single pixel proves that this view was drawn.
        graphics.fillRect(getLocalRect(), SolidBrush{Color(0, 200, 0)});
    }
};

} // namespace

// Checks the strip from binding to file: size, title text, the slider's parameter, and a PNG that
// decodes to the form's size.
TEST_F(FormTest, AFormBoundToAComponentsParametersRendersOffscreenToPng)
{
    SharedPtr<View> view = show("Test/Strip");
    ASSERT_TRUE(view);
    EXPECT_EQ(view->getRect(), (Rect{0, 0, 80, 200}));
    auto* title = static_cast<Control*>(view->findChild("title"));
    ASSERT_TRUE(title);
    EXPECT_EQ(title->getTitle(), "Consolo NX Mixer"); // "$APPNAME Mixer"
    auto* slider = static_cast<Control*>(view->findChild("fader"));
    ASSERT_TRUE(slider);
    // The same object, not merely one of the same name, so a change to fader reaches this slider.
    EXPECT_EQ(slider->getParameter(), fader);
    fader->setValue(Variant(-6.5), false);
    EXPECT_EQ(slider->getTooltipText(), "-6.5"); // the parameter's text

    std::vector<uint8> png;
    ASSERT_TRUE(window->renderToPng(png));
    std::string error;
    SharedPtr<Image> decoded = Image::loadPng(png.data(), int64(png.size()), 1.f, error);
    ASSERT_TRUE(decoded) << error;
    EXPECT_EQ(decoded->getWidth(), 80);
    EXPECT_EQ(decoded->getHeight(), 200);
    // The strip's background comes from its style's named colour.
    EXPECT_EQ(window->getBitmap().getPixel(70, 90), 0xFF1E2226u);
    // Written beside the theme folder, so the image does not become a part of the theme.
    const std::string path = folder.getPath() + "/../strip.png";
    EXPECT_TRUE(window->renderToPng(path.c_str()));
    EXPECT_TRUE(std::filesystem::file_size(path) > 100);
}

// Compares the complete log of a click, so a missing, doubled or misplaced step fails the test.
// The controller is told after each step of the parameter, and the value is set between begin and
// end.
TEST_F(FormTest, AClickOnAToggleEditsItsParameterInOneGesture)
{
    ASSERT_TRUE(show("Test/Strip"));
    window->click(kMuteCentre);
    Variant value;
    mute->getValue(value);
    EXPECT_EQ(value.asInt(), 1);
    const std::vector<std::string> expected = {"beginEdit mute",  "controller begin mute",
                                               "setValue mute 1", "controller changed mute",
                                               "endEdit mute",    "controller end mute"};
    EXPECT_EQ(controller->log, expected);
    // A second click on the same spot takes the value back to 0.
    window->click(kMuteCentre);
    mute->getValue(value);
    EXPECT_EQ(value.asInt(), 0);
}

// Follows a change from the parameter to the screen: nothing is marked until the notification is
// delivered, then exactly the toggle's rectangle is, and only that is painted.
TEST_F(FormTest, AParameterChangeRepaintsOnlyItsControlsRectangle)
{
    ASSERT_TRUE(show("Test/Strip"));
    EXPECT_FALSE(window->isDirty());
    // A point outside kMuteRect, compared again after the repaint to show that it kept its colour.
    const uint32 outside = window->getBitmap().getPixel(60, 150);
    EXPECT_EQ(window->getBitmap().getPixel(20, 180), kMuteOff.toArgb());

    mute->setValue(Variant(1), false);
    EXPECT_FALSE(window->isDirty()); // "changed" is deferred
    deliver();
    // One rectangle equal to the toggle's means that neither the parent nor a neighbour was
    // marked.
    ASSERT_EQ(window->getDirtyRegion().size(), 1u);
    EXPECT_EQ(window->getDirtyRegion()[0], kMuteRect);
    window->render();
    ASSERT_EQ(window->getLastPainted().size(), 1u);
    EXPECT_EQ(window->getLastPainted()[0], kMuteRect);
    EXPECT_EQ(window->getBitmap().getPixel(20, 180), kMuteOn.toArgb());
    EXPECT_EQ(window->getBitmap().getPixel(60, 150), outside);
}

// Both children exist from the start and the property only decides which is visible: the label
// while isValueEditing is 0, the text box once it is 1.
TEST_F(FormTest, AVariantShowsTheChildItsPropertyNames)
{
    SharedPtr<View> view = show("Test/Strip");
    ASSERT_TRUE(view);
    View* label = view->findChild("valueLabel");
    View* textBox = view->findChild("editValue");
    ASSERT_TRUE(label && textBox);
    EXPECT_TRUE(label->isVisible());
    EXPECT_FALSE(textBox->isVisible());
    editing->setValue(Variant(1), false);
    // Without this the change would still be waiting and the label still be visible.
    deliver();
    EXPECT_FALSE(label->isVisible());
    EXPECT_TRUE(textBox->isVisible());

    // The text box now takes typed text and sets the parameter on Return.
    window->click({40, 24});
    // Typed characters carry no key code, only the character itself; Return below is the reverse,
    // a key code without a character.
    for (char c : std::string("-12"))
        window->dispatchKey({KeyEvent::kKeyDown, KeyEvent::kKeyNone, uint32(c), 0});
    window->dispatchKey({KeyEvent::kKeyDown, KeyEvent::kKeyReturn, 0, 0});
    Variant value;
    fader->getValue(value);
    EXPECT_EQ(value.asDouble(), -12.0);
}

// A masked box shows a dot for each character typed, as a label of three dots shows them, with
// the caret after the last one.
TEST_F(FormTest, AMaskedTextBoxShowsADotPerCharacterTyped)
{
    // The form has the masked box on top and, 16 pixels lower, a label with three dots. The two
    // are compared pixel by pixel, so the caret should be all that differs.
    ASSERT_TRUE(show("Test/Secret"));
    window->click({40, 8});
    for (char c : std::string("abc"))
        window->dispatchKey({KeyEvent::kKeyDown, KeyEvent::kKeyNone, uint32(c), 0});
    window->render();
    std::set<int32> differingColumns;
    int32 inked = 0;
    int32 lastInked = 0;
    // A pixel of the label's row that holds no dot, used to tell ink from background.
    const uint32 back = window->getBitmap().getPixel(2, 18);
    for (int32 y = 2; y < 14; ++y)
        for (int32 x = 2; x < 78; ++x)
        {
            const uint32 boxPixel = window->getBitmap().getPixel(x, y);
            const uint32 labelPixel = window->getBitmap().getPixel(x, y + 16);
            if (boxPixel != labelPixel)
                differingColumns.insert(x);
            if (labelPixel != back)
            {
                ++inked;
                lastInked = std::max(lastInked, x);
            }
        }
    // Without ink in the label, two blank areas would agree and prove nothing about the dots.
    EXPECT_GT(inked, 0);
    // The caret: one column, just after the dots.
    ASSERT_EQ(differingColumns.size(), 1u);
    // If the last dot ended at column 30, the caret could stand anywhere from column 29 to 33.
    EXPECT_GE(*differingColumns.begin(), lastInked - 1);
    EXPECT_LE(*differingColumns.begin(), lastInked + 3);
}

// Covers the two ways a part of a form can be bound to another controller: by a path to a child of
// the form's controller, and by the URL of a registered object.
TEST_F(FormTest, ControllerPathsAndObjectUrlsBindTheirSubtrees)
{
    ASSERT_TRUE(show("Test/Strip"));
    window->click(kSoloCentre);
    Variant value;
    solo->getValue(value);
    EXPECT_EQ(value.asInt(), 1);
    EXPECT_TRUE(controller->log.empty()); // the footer's parameter, not the strip's
    EXPECT_EQ(footer->log.front(), "beginEdit solo");

    auto remote = SharedPtr<TestController>::adopt(new TestController);
    TestParam* power = remote->add("power");
    // Registered before the form is shown, so that the URL can be resolved when its controls are
    // bound.
    ASSERT_EQ(GetObjectTable().registerObject(static_cast<IController*>(remote.get()), UIDBytes{},
                                              "testapp/Remote", 0),
              kResultOk);
    ASSERT_TRUE(show("Test/Remote"));
    window->click({20, 10});
    power->getValue(value);
    EXPECT_EQ(value.asInt(), 1);
    // The table is shared by the process, so the entry is removed before the local controller
    // goes.
    GetObjectTable().unregisterObject(static_cast<IController*>(remote.get()));
}

// The form names a view that the theme does not know, and the controller's factory supplies it.
// The form still places it and gives it its style.
TEST_F(FormTest, CustomViewsComeFromTheControllersViewFactory)
{
    controller->views["MeterDisplay"] = SharedPtr<IView>::adopt(new MeterView);
    SharedPtr<View> view = show("Test/Strip");
    ASSERT_TRUE(view);
    View* meter = View::fromIView(controller->views["MeterDisplay"].get());
    // The parent shows that the controller's own object was put into the form.
    EXPECT_EQ(meter->getParent(), view.get());
    EXPECT_EQ(meter->getRect(), (Rect{0, 100, 20, 160}));
    EXPECT_EQ(meter->getStyle()->getIntMetric("ticksize", 0), 10);
    EXPECT_EQ(window->getBitmap().getPixel(10, 130), 0xFF00C800u);
    // Has to stand before the second show(), which raises this very warning in the same theme.
    EXPECT_FALSE(hasWarning("MeterDisplay"));

    controller->views.clear();
    // With no view to be had, the form still loads and only leaves the warning.
    ASSERT_TRUE(show("Test/Strip"));
    EXPECT_TRUE(hasWarning("MeterDisplay"));
}

// Each fragment below stands for one mistake in the form. None of them may stop the load, and the
// controls around them must still be there and work.
TEST_F(FormTest, AFormWithUnknownNamesLoadsWithWarningsAndTheRestWorks)
{
    SharedPtr<View> view = show("Test/Bad");
    ASSERT_TRUE(view);
    for (const char* name :
         {"<Gizmo>", "NoStyle", "nosuchparam", "NoImage", "nosuchproperty", "nests itself"})
        EXPECT_TRUE(hasWarning(name)) << name;
    EXPECT_TRUE(view->findChild("label"));
    window->click({30, 30}); // the toggle "ok"
    Variant value;
    mute->getValue(value);
    EXPECT_EQ(value.asInt(), 1);
    window->click({5, 5}); // inside the unknown kind, which became a container
    mute->getValue(value);
    // The first click set mute to 1, so 0 shows that the toggle inside the container took the
    // second one.
    EXPECT_EQ(value.asInt(), 0);
    // A form that does not exist at all gives null instead of an empty view.
    EXPECT_FALSE(theme->createView("No/Such/Form", nullptr));
}

TEST_F(FormTest, SlidersAndKnobsDragWheelAndResetOnDoubleClick)
{
    fader->setValue(Variant(-60.0), false);
    SharedPtr<View> view = show("Test/Strip");
    ASSERT_TRUE(view);
    // The slider spans 60 pixels: a drag up by 30 moves half the range.
    window->drag({40, 150}, {40, 120});
    // Starting from the bottom, 30 of 60 pixels come to 0.5 of the range.
    EXPECT_NEAR(fader->getNormalized(), 0.5f, 0.02f);
    EXPECT_EQ(controller->log.front(), "beginEdit fader");
    EXPECT_EQ(controller->log.back(), "controller end fader");
    // With the fine-adjust modifier the same drag moves a tenth as far.
    window->drag({40, 150}, {40, 120}, kFineAdjustModifier);
    // The fine drag adds 0.5 / 10 = 0.05 to the 0.5 already reached. It starts from the same point
    // as the first, so a drag counts from the value at the press and not from the pointer's
    // position.
    EXPECT_NEAR(fader->getNormalized(), 0.55f, 0.02f);
    // The last argument is the click count, which makes this press a double click.
    window->dispatchMouseDown({40, 150}, 0, 2);
    window->dispatchMouseUp({40, 150});
    EXPECT_NEAR(fader->getNormalized(), 0.f, 0.001f);
    window->dispatchWheel({40, 60}, 5.f);
    // Five wheel units bring the knob to a tenth of its range.
    EXPECT_NEAR(pan->getNormalized(), 0.1f, 0.001f);
}

// A level read-out names the unit its form gives a bare number (not a switch's state), and a
// meter shows its parameter's position read-only: up from the bottom, or, inverted, as what is
// left of the range hanging from the far end.
TEST_F(FormTest, AReadoutShowsTheFormsUnitAndAMeterItsParametersPosition)
{
    // Both values are set before the form is shown, so the first render already draws them.
    fader->setValue(Variant(-6.5), false);
    pan->setValue(Variant(0.25), false);
    SharedPtr<View> view = show("Test/Readout");
    ASSERT_TRUE(view);
    EXPECT_FALSE(hasWarning("Test/Readout"));
    EXPECT_EQ(static_cast<Control*>(view->findChild("level"))->getTooltipText(), "-6.5 dB");
    auto text = [&](const char* name) { return static_cast<Control*>(view->findChild(name))->displayText(); };
    EXPECT_EQ(text("level"), "-6.5 dB");
    // The switch shows its bare state, with no unit after it.
    EXPECT_EQ(text("switch"), "0");
    const Bitmap& shown = window->getBitmap();
    const uint32 red = 0xFFFF0000u, green = 0xFF00FF00u;
    // Inverted at 0.25: the right three quarters lit, the left quarter not.
    EXPECT_EQ(shown.getPixel(40, 35), red);
    EXPECT_EQ(shown.getPixel(70, 35), red);
    // The position 0.25 leaves 0.75 of the range, drawn from the right, so only the left quarter
    // stays dark.
    EXPECT_NE(shown.getPixel(10, 35), red);
    // Upright at 0.25 over 30 pixels: the lowest eight lit.
    EXPECT_EQ(shown.getPixel(2, 27), green);
    // A quarter of 30 pixels is 7.5, so y 10 lies far above the lit part.
    EXPECT_NE(shown.getPixel(2, 10), green);
    // It takes no edits.
    window->drag({2, 25}, {2, 2});
    // The narrow tolerance would catch even a slight change from the drag.
    EXPECT_NEAR(pan->getNormalized(), 0.25f, 1e-6f);
}

// The ordinary and the "@2x" image of the lit toggle have different colours, so the pixel at its
// centre tells which one was used at each scale.
TEST_F(FormTest, AtContentScaleTwoTheDoubleResolutionImageDraws)
{
    mute->setValue(Variant(1), false);
    ASSERT_TRUE(show("Test/Strip", 2.f));
    EXPECT_EQ(window->getBitmap().getPixelWidth(), 160);
    // The bitmap is addressed in device pixels, so the centre (20, 180) becomes (40, 360).
    EXPECT_EQ(window->getBitmap().getPixel(2 * kMuteCentre.x, 2 * kMuteCentre.y), kMuteOn2x.toArgb());
    ASSERT_TRUE(show("Test/Strip", 1.f));
    EXPECT_EQ(window->getBitmap().getPixel(kMuteCentre.x, kMuteCentre.y), kMuteOn.toArgb());
}

// The strip with fixed values against the image kept in tests/data. Text antialiasing may
// differ by a few steps between Cairo and FreeType versions; each channel of each pixel may
// differ by at most kTolerance. ZYK_UPDATE_GOLDEN=1 writes the image anew.
TEST_F(FormTest, TheStripMatchesItsGoldenImageWithinTolerance)
{
    constexpr int kTolerance = 24;
    // The picture depends on the three values and the meter view, so all of them are fixed before
    // the form is shown.
    fader->setValue(Variant(-20.0), false);
    pan->setValue(Variant(0.75), false);
    mute->setValue(Variant(1), false);
    controller->views["MeterDisplay"] = SharedPtr<IView>::adopt(new MeterView);
    ASSERT_TRUE(show("Test/Strip"));
    const std::string golden = dataPath("golden/strip.png");
    // After writing, the test goes on and reads the new image back, so an updating run compares
    // the render with itself.
    if (std::getenv("ZYK_UPDATE_GOLDEN"))
    {
        ASSERT_TRUE(window->getBitmap().writePng(golden.c_str()));
    }

    std::ifstream in(golden, std::ios::binary);
    std::vector<uint8> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string error;
    SharedPtr<Image> expected = Image::loadPng(bytes.data(), int64(bytes.size()), 1.f, error);
    ASSERT_TRUE(expected) << golden << ": " << error;
    // The decoded image is drawn into a bitmap of its own size so that both sides can be read
    // through getPixel.
    Bitmap reference(expected->getWidth(), expected->getHeight());
    {
        Graphics graphics(reference);
        graphics.drawImage(*expected, {0, 0, expected->getWidth(), expected->getHeight()});
    }
    Bitmap& actual = window->getBitmap();
    // The sizes must agree first, because the loops use the same coordinates for both bitmaps.
    ASSERT_EQ(reference.getPixelWidth(), actual.getPixelWidth());
    ASSERT_EQ(reference.getPixelHeight(), actual.getPixelHeight());
    int32 worst = 0, differing = 0;
    for (int32 y = 0; y < actual.getPixelHeight(); ++y)
        for (int32 x = 0; x < actual.getPixelWidth(); ++x)
        {
            const uint32 a = actual.getPixel(x, y), b = reference.getPixel(x, y);
            int32 pixelWorst = 0;
            // Takes the four 8-bit channels one after another, alpha included. Channels of 0x40
            // and 0x50 differ by 16, which is within the tolerance.
            for (int shift = 0; shift < 32; shift += 8)
                pixelWorst =
                    std::max(pixelWorst, std::abs(int32((a >> shift) & 0xFF) - int32((b >> shift) & 0xFF)));
            worst = std::max(worst, pixelWorst);
            // Adds 1 for a pixel beyond the tolerance and 0 otherwise; worst only serves the
            // failure message.
            differing += pixelWorst > kTolerance;
        }
    EXPECT_EQ(differing, 0) << "worst channel difference " << worst;
}

TEST_F(FormTest, TheSameThemeAsAFolderAndAsAPackageRendersIdenticalPngs)
{
    // Pack the folder into "form.theme.zip" through the system library's package writer.
    const std::string zipPath = folder.getPath() + ".zip";
    // Drops the leading slash, so "/tmp/a.zip" becomes "tmp/a.zip". The string has a name so that
    // the characters behind c_str() last as long as zipUrl is in use.
    const std::string zipUrlPath = zipPath.substr(1);
    SystemUrl zipUrl;
    zipUrl.protocol = "file";
    zipUrl.path = zipUrlPath.c_str();
    {
        // The block lets go of the package once it is written, before the theme is loaded from it.
        IPackageFile* created = nullptr;
        ASSERT_EQ(OpenPackageFile(&created, zipUrl, IPackageFile::kCreate, nullptr), kResultOk);
        SharedPtr<IPackageFile> package = SharedPtr<IPackageFile>::adopt(created);
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.getPath()))
        {
            // The walk also yields directories, which have no content to copy.
            if (!entry.is_regular_file())
                continue;
            // Members are named relative to the theme folder, as in "forms/deep.xml", so the
            // package has the same layout as the folder.
            const std::string member = std::filesystem::relative(entry.path(), folder.getPath()).string();
            SystemUrl memberUrl;
            memberUrl.path = member.c_str();
            SharedPtr<IStream> out = SharedPtr<IStream>::adopt(
                package->getFileSystem()->openStream(memberUrl, IFileSystem::kOpenModeCreate));
            ASSERT_TRUE(out) << member;
            std::ifstream in(entry.path(), std::ios::binary);
            std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            // A short write would leave a damaged member, so the count is compared with the full
            // length.
            ASSERT_EQ(out->write(bytes.data(), int32(bytes.size())), int32(bytes.size()));
        }
        ASSERT_EQ(package->writeOut(), kResultOk);
    }

    // Loads a theme from the given place, builds the strip on the fixture's controller and returns
    // its PNG. If the theme or the view cannot be had, the result is empty.
    auto render = [&](const SystemUrl& location)
    {
        std::vector<uint8> png;
        ITheme* loaded = nullptr;
        EXPECT_EQ(GetThemeManager().loadTheme(&loaded, location, "zipcompare", "en"), kResultOk)
            << GetThemeManager().getLastError();
        SharedPtr<ITheme> held = SharedPtr<ITheme>::adopt(loaded);
        if (!held)
            return png;
        SharedPtr<IView> made = SharedPtr<IView>::adopt(
            held->createView("Test/Strip", static_cast<IController*>(controller.get())));
        View* view = View::fromIView(made.get());
        if (!view)
            return png;
        // At scale 2 the strip draws its "@2x" images, so the comparison covers these too.
        HeadlessWindow strip(view->getWidth(), view->getHeight(), 2.f);
        strip.setContent(view);
        strip.renderToPng(png);
        return png;
    };
    mute->setValue(Variant(1), false);
    const std::vector<uint8> fromFolder = render(folder.getUrl());
    const std::vector<uint8> fromPackage = render(zipUrl);
    GetThemeManager().unloadTheme("zipcompare");
    // Two failed renders would both be empty and so equal; the size check rules that out.
    ASSERT_GT(fromFolder.size(), 100u);
    EXPECT_TRUE(fromFolder == fromPackage);
}

// Writes a form of 200 containers inside one another, followed by a toggle directly below the
// form. The depth limit has to cut off the inner ones without losing what comes after them.
TEST_F(FormTest, ViewsNestedTooDeepAreLeftOutWithAWarning)
{
    std::string form = "<Form name=\"Deep\" size=\"20,20\">";
    for (int i = 0; i < 200; ++i)
        form += "<Container>";
    for (int i = 0; i < 200; ++i)
        form += "</Container>";
    folder.write("forms/deep.xml", form + "<Toggle name=\"shallow\" param=\"mute\"/></Form>");
    SharedPtr<ThemeSource> source = ThemeSource::openFolder(folder.getUrl());
    std::string error;
    // The fixture loaded its theme before deep.xml existed, so it is loaded anew and replaces the
    // old one, which show() and hasWarning() then use.
    theme = Theme::load(source.get(), "en", error);
    ASSERT_TRUE(theme) << error;
    SharedPtr<View> view = show("Deep");
    ASSERT_TRUE(view);
    EXPECT_TRUE(hasWarning("nested deeper"));
    EXPECT_TRUE(view->findChild("shallow"));
}

// Takes a window manager through opening, reopening, ordering and closing. Windows are found by
// the name of their class, and a class has at most one window open here.
TEST_F(FormTest, WindowClassesOpenTheirFormsOnceAndKeepAlwaysOnTopInFront)
{
    WindowManager manager(theme.get());
    // The cast checks that a window was opened and that it is a headless one, which the clicks
    // below need.
    auto* strip = dynamic_cast<HeadlessWindow*>(manager.openWindow("StripWindow", controller.get()));
    ASSERT_TRUE(strip);
    EXPECT_EQ(strip->getTitle(), "Consolo NX Strip");
    EXPECT_EQ(strip->getWidth(), 80);
    auto* footerWindow = dynamic_cast<HeadlessWindow*>(manager.openWindow("FooterWindow", controller.get()));
    ASSERT_TRUE(footerWindow);
    // The footer's form binds to the class's controller path below the root controller.
    footerWindow->click({20, 15});
    Variant value;
    solo->getValue(value);
    EXPECT_EQ(value.asInt(), 1);
    // Opening again brings the open window forward, behind the always-on-top one.
    EXPECT_EQ(manager.openWindow("StripWindow", controller.get()), strip);
    // The order runs from front to back, so the footer window stays ahead of the strip although
    // the strip was the last one opened.
    EXPECT_EQ(manager.getWindowOrder(), (std::vector<Window*>{footerWindow, strip}));
    EXPECT_TRUE(footerWindow->isKeepAbove());
    EXPECT_FALSE(strip->isKeepAbove());
    EXPECT_EQ(manager.getWindowClass(strip), "StripWindow");
    // A class whose controller names nothing, and an unknown class, open nothing.
    EXPECT_FALSE(manager.openWindow("Launcher", controller.get()));
    EXPECT_FALSE(manager.openWindow("NoSuchClass"));
    EXPECT_TRUE(hasWarning("NoSuchClass"));
    EXPECT_TRUE(manager.closeWindow("StripWindow"));
    EXPECT_FALSE(manager.findWindow("StripWindow"));
    // With the window gone there is nothing left to close, and the call says so by returning
    // false.
    EXPECT_FALSE(manager.closeWindow("StripWindow"));
}
