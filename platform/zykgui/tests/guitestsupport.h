// What the GUI tests share: the test fonts, a parameter and a controller written against the
// pure interfaces alone (as any module's are seen by the GUI library), and theme folders
// written into the test's home.
#pragma once

#include "platform/base/icontroller.h"
#include "platform/base/iparameter.h"
#include "platform/base/iviewfactory.h"
#include "platform/base/observer.h"
#include "platform/base/refcounted.h"
#include "platform/base/sharedptr.h"
#include "platform/zykgui/views/graphics.h"
#include "platform/zykgui/views/parameterbase.h"
#include "platform/zyksystem/ifilesystem.h"
#include "platform/zyksystem/imainloop.h"
#include "platform/zyksystem/isignalhandler.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/cstring.h"
#include "platform/zyktext/string.h"
#include "platform/zyktext/variant.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace GuiTest
{

using namespace Zyk;

// Renders must not depend on the machine's fonts: fontconfig reads the test configuration,
// which lists only the DejaVu folder. Set before anything asks fontconfig.
inline const bool kTestFontsSet = []
{
    // Runs as a static initializer, before main and so before any test body. Being inline, the
    // variable is one object however many test sources include the header. Its value of true
    // carries no meaning; it gives the lambda something to initialize.
    const char* data = std::getenv("ZYK_TEST_DATA");
    const std::string file = std::string(data ? data : ".") + "/fonts.conf";
    // The last argument replaces a value already in the environment, so a developer's own font
    // settings do not leak into the renders.
    setenv("FONTCONFIG_FILE", file.c_str(), 1);
    return true;
}();

// Falls back to the current directory when the variable is unset, the same rule the font setup
// above follows.
inline std::string dataPath(const std::string& name)
{
    const char* data = std::getenv("ZYK_TEST_DATA");
    return std::string(data ? data : ".") + "/" + name;
}

// Delivers the deferred "changed" signals.
inline void deliver()
{
    GetMainLoop().pump(0);
}

// A message without arguments. It is reference counted and made on the heap because a deferred
// signal is delivered after the function that raised it has returned.
struct HeapMessage final : RefCounted<IMessage>
{
    MutableCString id;
    explicit HeapMessage(const char* id) : id(id) {}
    const CString& getID() const override { return id; }
    int32 getArgCount() const override { return 0; }
    // The return type is a reference, so an empty value with static lifetime stands in for
    // whatever index is asked.
    const Variant& getArg(int32) const override
    {
        static const Variant none;
        return none;
    }
};

// A parameter from min to max (integers when integral) that writes what it is asked to do into
// a shared log ("beginEdit mute", "setValue mute 1", "endEdit mute"), tells its controller of
// edits and updates, and signals "changed" deferred, as the framework's parameters do.
class TestParam final : public ParameterBase
{
public:
    // The parameters share their names with the members, and in the initializer list the outer
    // name is the member. The log may be null, in which case nothing is recorded; otherwise it has
    // to outlive the parameter.
    TestParam(const char* name, double min, double max, bool integral, std::vector<std::string>* log)
        : ParameterBase(name), min(min), max(max), integral(integral), log(log)
    {
    }

    // An integral range of exactly 0 to 1 counts as a toggle, any other integral range as an
    // integer: add("flag") makes a toggle, add("level", 0, 10) an integer.
    int32 getType() const override { return integral ? (max == 1 && min == 0 ? kToggle : kInteger) : kFloat; }
    void beginEdit() override
    {
        // Recorded ahead of the base call, so this entry stands before anything the controller
        // writes into the shared log during that call. endEdit keeps the same order.
        record("beginEdit");
        ParameterBase::beginEdit();
    }
    void endEdit() override
    {
        record("endEdit");
        ParameterBase::endEdit();
    }

    void getValue(Variant& result) const override { result = value; }
    // Bounds the value first, then logs, stores and announces it. The log entry is written for
    // every call with update set, even when the value stays the same, and shows the bounded value:
    // asking a 0 to 1 toggle named mute for 7 logs "setValue mute 1".
    void setValue(const Variant& newValue, bool update) override
    {
        Variant bounded;
        boundValue(bounded, newValue);
        if (update)
            record("setValue", bounded);
        // An unchanged value ends here, so neither the controller nor the observers hear of it.
        if (bounded == value)
            return;
        // Stored before anyone is told, so a controller that reads the parameter back during
        // performUpdate sees the new value.
        value = bounded;
        if (update)
            performUpdate();
        // Sent whether or not update is set; that flag governs just the log entry and the direct
        // call above. Observers receive the signal when the main loop is pumped, see deliver().
        GetSignalHandler().signalChange(this, new HeapMessage("changed"));
    }
    void getMin(Variant& result) const override { result = make(min); }
    void getMax(Variant& result) const override { result = make(max); }
    void boundValue(Variant& result, const Variant& in) const override
    {
        // Rounds before clamping, and halves go away from zero. In an integral range of 0 to 10,
        // 7.6 becomes 8 and 12.3 becomes 10; a range that is not integral keeps its fraction.
        // Needs min to be no greater than max.
        result = make(std::clamp(integral ? double(std::lround(in.asDouble())) : in.asDouble(), min, max));
    }
    bool canIncrement() const override { return integral; }
    // Counts the steps between values and not the values: 0 to 10 gives 10, a toggle gives 1. Zero
    // stands for a continuous range.
    int32 getStepCount() const override { return integral ? int32(max - min) : 0; }
    float toNormalized(const Variant& in) const override
    {
        // Linear over the range, so 5 in 0 to 10 gives 0.5. The range must not be empty, as its
        // width is the divisor.
        return float((in.asDouble() - min) / (max - min));
    }
    void fromString(const String& text, bool update) override
    {
        double parsed = 0;
        // Text that does not parse as a number leaves the value untouched and logs nothing.
        if (text.getFloatValue(parsed))
            setValue(Variant(parsed), update);
    }

private:
    // Keeps the type of the values uniform, integers for integral parameters and doubles
    // otherwise, so that setValue compares like with like.
    Variant make(double v) const { return integral ? Variant(int32(v)) : Variant(v); }
    // The default argument is an empty variant, which marks an entry without a value: beginEdit
    // and endEdit leave it out and so write just the action and the name.
    void record(const char* what, const Variant& v = Variant())
    {
        if (!log)
            return;
        std::string entry = std::string(what) + " " + name.str();
        if (v.getType() != VariantData::kEmpty)
        {
            // Appended in two steps: g++ 12 at -O3 reports " " + string as an overlapping copy.
            entry += ' ';
            // Written as an integer, so the log does not show the fraction of a continuous
            // parameter.
            entry += std::to_string(v.asInt());
        }
        log->push_back(entry);
    }

    double min, max;
    bool integral;
    std::vector<std::string>* log;
    // Starts at the integer 0 whatever the range is, without going through boundValue.
    Variant value{0};
};

// A controller with parameters, named child controllers and a view factory.
class TestController final : public RefCounted<IController, IParamObserver, IViewFactory>
{
public:
    // Shared with the parameters, which hold its address, so their entries and the controller's
    // stand in one sequence. It is declared ahead of the parameter list and is therefore destroyed
    // after it.
    std::vector<std::string> log;
    // What the factory makes: view name -> view.
    std::map<std::string, SharedPtr<IView>> views;

    // The default arguments make a toggle. The returned pointer is borrowed, since the controller
    // keeps the reference.
    TestParam* add(const char* paramName, double min = 0, double max = 1, bool integral = true)
    {
        auto param = SharedPtr<TestParam>::adopt(new TestParam(paramName, min, max, integral, &log));
        // From here on the parameter's edits and updates come back to paramEdit and paramChanged
        // below.
        param->connect(this, 0);
        params.push_back(param);
        return param.get();
    }
    void addChild(const char* childName, TestController* child)
    {
        // Keeps a reference to the child. Adding another under the same name replaces the first.
        children[childName] = SharedPtr<TestController>(child);
    }

    int32 countParameters() override { return int32(params.size()); }
    IParameter* getParameterAt(int32 index) override
    {
        return index >= 0 && index < countParameters() ? params[size_t(index)].get() : nullptr;
    }
    IParameter* findParameter(const CString& paramName) override
    {
        // Compares in the order of adding, so of two parameters with the same name the first is
        // found.
        for (auto& param : params)
            if (param->getName() == paramName)
                return param.get();
        return nullptr;
    }
    // Objects offered by name beside the children (an item model for a list).
    std::map<std::string, SharedPtr<IUnknown>> objects;

    IUnknown* getObject(const CString& objectName) override
    {
        // Looked up before the children, so an object hides a child controller of the same name.
        if (auto object = objects.find(objectName.str()); object != objects.end())
            return object->second.get();
        auto found = children.find(objectName.str());
        // The controller inherits several interfaces, and the cast settles which of them is turned
        // into the IUnknown returned.
        return found == children.end() ? nullptr : static_cast<IController*>(found->second.get());
    }
    IParameter* getParameterByTag(int32) override { return nullptr; }

    bool paramChanged(IParameter* parameter) override
    {
        log.push_back(std::string("controller changed ") + parameter->getName().str());
        return true;
    }
    void paramEdit(IParameter* parameter, bool begin) override
    {
        log.push_back(std::string("controller ") + (begin ? "begin " : "end ") + parameter->getName().str());
    }

    IView* createView(const CString& viewName, const Variant&, const Rect&) override
    {
        auto found = views.find(viewName.str());
        if (found == views.end())
            return nullptr;
        // The caller gets a reference of its own while the map keeps its one. Asking again for the
        // same name therefore returns the same view object, not a new one.
        found->second->retain();
        return found->second.get();
    }

private:
    std::vector<SharedPtr<TestParam>> params;
    std::map<std::string, SharedPtr<TestController>> children;
};

// A theme folder in the test's home, written file by file.
class ThemeFolder
{
public:
    // Empties the folder first, so files from an earlier run cannot satisfy a test. Two objects
    // with the same folder name share one directory, and the later one wipes what the earlier
    // wrote.
    explicit ThemeFolder(const std::string& folderName)
    {
        const char* home = std::getenv("HOME");
        root = std::filesystem::path(home ? home : "/tmp") / "themes" / folderName;
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root);
    }
    void write(const std::string& path, const std::string& content) const
    {
        // Makes the folders on the way, so a path such as "forms/ask.xml" needs no preparation.
        std::filesystem::create_directories((root / path).parent_path());
        std::ofstream(root / path, std::ios::binary) << content;
    }
    // A PNG of frames stacked top to bottom, each a solid colour of the logical size, at the
    // scale, drawn with the library's own bitmap.
    void writeImage(const std::string& path, int32 width, int32 frameHeight, std::vector<Color> frames,
                    float scale = 1.f) const
    {
        std::filesystem::create_directories((root / path).parent_path());
        // Width and height are given before scaling. Two frames of 40 by 20 make a bitmap of 40 by
        // 40, in which the first frame fills y from 0 to 20 and the second from 20 to 40.
        Bitmap bitmap(width, frameHeight * int32(frames.size()), scale);
        Graphics graphics(bitmap);
        for (size_t i = 0; i < frames.size(); ++i)
            graphics.fillRect({0, int32(i) * frameHeight, width, int32(i + 1) * frameHeight},
                              SolidBrush{frames[i]});
        bitmap.writePng((root / path).string().c_str());
    }
    std::string getPath() const { return root.string(); }
    // The folder as a file URL (no leading "/" in the path).
    SystemUrl getUrl() const
    {
        // Drops the leading slash, so "/tmp/themes/x" becomes "tmp/themes/x". The text is kept in
        // a member so that the characters handed to the URL below do not belong to a temporary;
        // the next call overwrites them.
        urlPath = root.string().substr(1);
        SystemUrl url;
        url.protocol = "file";
        url.path = urlPath.c_str();
        url.type = SystemUrl::kFolder;
        return url;
    }

private:
    std::filesystem::path root;
    // Mutable because getUrl is const and still has to store its text here.
    mutable std::string urlPath;
};

// The colours of the test theme's images.
constexpr Color kMuteOff{60, 60, 60};
constexpr Color kMuteOn{255, 0, 0};
constexpr Color kMuteOn2x{0, 255, 0}; // the "@2x" file's on frame differs, so tests see which drew

// A theme with every section, the forms the form tests bind and translations in English and
// German.
inline void writeTestTheme(const ThemeFolder& folder)
{
    // ChannelMeter inherits Meter, which inherits Base, and each is written before the style it
    // builds on. The tick size is set on two levels (10 and 4) and the scale size on two others
    // (23 and 99), so a resolved value tells which level it came from. Broken names a parent that
    // is not defined and a colour without valid hex digits.
    folder.write("theme.xml", R"(<?xml version="1.0" encoding="UTF-8"?>
<Theme name="testpanel">
  <Colors>
    <Color name="panel.back" value="#1e2226"/>
    <Color name="text" value="#e0e0e0"/>
    <Color name="accent" value="#ff8000"/>
  </Colors>
  <Fonts>
    <Font name="small" face="DejaVu Sans" size="9"/>
    <Font name="title" face="DejaVu Sans" size="12" style="bold"/>
  </Fonts>
  <Metrics> <Metric name="strip.width" value="80"/> </Metrics>
  <Styles>
    <Style name="ChannelMeter" inherit="Meter" ticksize="10" textcolor="@text"/>
    <Style name="Meter" inherit="Base" ticksize="4" scalesize="23"/>
    <Style name="Base" backcolor="@panel.back" textfont="@small" scalesize="99" framecolor="#808080" width="@strip.width"/>
    <Style name="Broken" inherit="NoSuchStyle" textcolor="#zz"/>
    <Style name="Strip" backcolor="@panel.back"/>
  </Styles>
  <Images>
    <Image name="MuteButton" file="images/mute.png" frames="off on"/>
    <Image name="Logo" file="images/logo.png"/>
  </Images>
  <Cursors> <Cursor name="GrabCursor" file="images/grab.png" hotspot="8,8"/> </Cursors>
  <WindowClasses>
    <WindowClass name="Launcher" title="$APPNAME" form="LaunchPanel" controller="object://qxapp/Launcher" group="Popup"/>
    <WindowClass name="StripWindow" title="$APPNAME Strip" form="Test/Strip"/>
    <WindowClass name="FooterWindow" title="Footer" form="Test/Footer" controller="footer" alwaysontop="true"/>
  </WindowClasses>
  <Workspaces> <Workspace name="KorviaNext"> <Perspective name="Plenstrip" frame="Popup"/> </Workspace> </Workspaces>
  <Resources> <Resource name="ChannelIconPalette" columns="8"> <Item image="Logo"/> </Resource> </Resources>
</Theme>
)");
    // Test/Strip needs a controller with the parameters fader, pan and mute, and a child named
    // footer that has solo, because it embeds Test/Footer under that child. Test/Bad gathers what
    // cannot be resolved: an unknown element, style, parameter, image and property, and a
    // reference to itself.
    folder.write("forms/strip.xml", R"(<?xml version="1.0" encoding="UTF-8"?>
<Forms>
  <Form name="Test/Strip" size="80,200" style="Strip">
    <Label name="title" rect="0,0,80,16" title="$APPNAME Mixer" textcolor="@text" textfont="@small"/>
    <Variant name="value" rect="0,16,80,16" property="isValueEditing">
      <Label name="valueLabel" param="fader" textfont="@small"/>
      <TextBox name="editValue" param="fader" textfont="@small"/>
    </Variant>
    <Knob name="pan" rect="20,40,40,40" param="pan" style="ChannelMeter"/>
    <View rect="0,100,20,60" name="MeterDisplay" style="ChannelMeter"/>
    <Slider name="fader" rect="24,100,32,60" param="fader" orientation="vertical"/>
    <Toggle name="mute" rect="0,170,40,20" param="mute" image="MuteButton"/>
    <Form rect="40,170,40,30" ref="Test/Footer" controller="footer"/>
  </Form>
  <Form name="Test/Readout" size="80,40">
    <Label name="level" rect="0,0,80,16" param="fader" unit="dB"/>
    <Label name="switch" rect="0,16,40,8" param="mute" unit="dB"/>
    <Meter name="reduction" rect="0,30,80,10" param="pan" inverted="1" hilitecolor="#ff0000"/>
    <Meter name="upright" rect="0,0,4,30" param="pan" hilitecolor="#00ff00"/>
  </Form>
  <Form name="Test/Footer" size="40,30">
    <Toggle name="solo" rect="0,0,40,30" param="solo" hilitecolor="#00ff00"/>
  </Form>
  <Form name="Test/Remote" size="40,20">
    <Container rect="0,0,40,20" controller="object://testapp/Remote">
      <Toggle name="power" rect="0,0,40,20" param="power"/>
    </Container>
  </Form>
  <Form name="Test/Name" size="160,40">
    <TextBox name="name" rect="0,0,160,16" param="name" textfont="@small"/>
    <Label name="other" rect="0,20,160,16" title="other"/>
  </Form>
  <Form name="Test/Secret" size="80,32">
    <TextBox name="secret" rect="0,0,80,16" param="pan" masked="1" textfont="@small"/>
    <Label name="dots" rect="0,16,80,16" title="•••" textfont="@small"/>
  </Form>
  <Form name="Test/Bad" size="60,40">
    <Gizmo rect="0,0,10,10"> <Toggle name="inside" rect="0,0,10,10" param="mute"/> </Gizmo>
    <Label name="label" rect="10,0,50,20" style="NoStyle" title="still here"/>
    <Toggle rect="0,20,20,20" param="nosuchparam" image="NoImage"/>
    <Toggle name="ok" rect="20,20,20,20" param="mute" visible="nosuchproperty"/>
    <Form rect="40,20,20,20" ref="Test/Bad"/>
  </Form>
</Forms>
)");
    // The theme's titles use $APPNAME, and the two languages give it different texts, so a title
    // shows which file was read.
    folder.write("strings/en.xml", R"(<Strings>
  <String key="APPNAME" text="Consolo NX"/>
</Strings>
)");
    folder.write("strings/de.xml", R"(<Strings>
  <String key="APPNAME" text="Consolo NX Deutsch"/>
</Strings>
)");
    // Stacked in the order of the theme's frames attribute, "off on", so the upper half is the off
    // frame.
    folder.writeImage("images/mute.png", 40, 20, {kMuteOff, kMuteOn});
    // The same logical size at scale 2, which makes 80 by 80 pixels for the two frames together.
    folder.writeImage("images/mute@2x.png", 40, 20, {kMuteOff, kMuteOn2x}, 2.f);
    folder.writeImage("images/logo.png", 10, 10, {Color(0, 0, 255)});
    // At 16 by 16 the cursor's hotspot of 8,8 in the theme lies in the middle of the image.
    folder.writeImage("images/grab.png", 16, 16, {Color(255, 255, 255)});
}

} // namespace GuiTest
