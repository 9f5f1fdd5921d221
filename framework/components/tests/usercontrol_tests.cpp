// User controls in their host views (with the input the GUI library's own views get), and drag
// handlers with injected drag sessions, on the headless back end.
#include "framework/components/gui/draghandler.h"
#include "framework/components/gui/listviewmodel.h"
#include "framework/components/gui/tooltippopup.h"
#include "framework/components/gui/usercontrol.h"
#include "framework/core/archives/attributes.h"
#include "framework/core/containers/objectarray.h"
#include "framework/core/files/url.h"
#include "framework/core/messaging/message.h"
#include "framework/core/objects/kernel.h"
#include "platform/base/istream.h"
#include "platform/base/refcounted.h"
#include "platform/zykgui/itemviews/listview.h"
#include "platform/zykgui/views/clipboard.h"
#include "platform/zykgui/views/contexthelp.h"
#include "platform/zykgui/views/dragsession.h"
#include "platform/zykgui/views/hostview.h"
#include "platform/zykgui/views/tooltippopup.h"
#include "platform/zykgui/windows/headlesswindow.h"
#include "platform/zyksystem/iatomtable.h"
#include "platform/zyksystem/imainloop.h"
#include "platform/zyksystem/zyksystem.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace Zyk;
#include "framework/components/tests/guitesthelpers.h"

using namespace Zyk;
using namespace ZykGuiTest;

namespace
{

// Records which operation an event reached, then answers as the default does.
class Probe : public UserControl
{
public:
    using UserControl::UserControl;
    // Names stand in call order, so a test can check the sequence as well as the presence of a
    // call. The list grows until a test clears it.
    std::vector<std::string> calls;
    // Borrowed flag that the destructor sets when it is not null. It must outlive the probe, whose
    // end comes with its last reference and not at a fixed place in the test.
    bool* destroyed = nullptr;
    ~Probe() override
    {
        if (destroyed)
            *destroyed = true;
    }

protected:
    void onRemoved() override { calls.push_back("onRemoved"); }
    // The comma runs note before the base class, so a call made from within the default handling
    // is listed after the one that caused it. onSize does the same; the other void overrides just
    // record and leave the base class out.
    void onAttached(const GUIViewEvent& e) override { note("onAttached"), UserControl::onAttached(e); }
    void onDetached(const GUIViewEvent&) override { note("onDetached"); }
    void onActivate(bool state) override { note(state ? "onActivate" : "onDeactivate"); }
    void onSize(Point size) override { note("onSize"), UserControl::onSize(size); }
    void onStyleChanged(const GUIViewEvent&) override { note("onStyleChanged"); }
    void onPropertyChanged(int32, const GUIViewEvent&) override { note("onPropertyChanged"); }
    void onTooltipEvent(GUIEvent&) override { note("onTooltipEvent"); }
    void onGestureEvent(GUIEvent&) override { note("onGestureEvent"); }
    // In this and the bool overrides below, the comma expression yields its right side: the name
    // is recorded first, and the value returned is the answer of UserControl.
    bool draw(GUIViewEvent& e) override { return note("draw"), UserControl::draw(e); }
    bool onMouseDown(GUIMouseEvent& e) override { return note("onMouseDown"), UserControl::onMouseDown(e); }
    bool onMouseUp(GUIMouseEvent& e) override { return note("onMouseUp"), UserControl::onMouseUp(e); }
    bool onMouseEnter(GUIMouseEvent& e) override
    {
        return note("onMouseEnter"), UserControl::onMouseEnter(e);
    }
    bool onMouseMove(GUIMouseEvent& e) override { return note("onMouseMove"), UserControl::onMouseMove(e); }
    bool onMouseLeave(GUIMouseEvent& e) override
    {
        return note("onMouseLeave"), UserControl::onMouseLeave(e);
    }
    bool onMouseWheel(GUIMouseEvent& e) override
    {
        return note("onMouseWheel"), UserControl::onMouseWheel(e);
    }
    bool onDisplayChanged(GUIEvent& e) override
    {
        return note("onDisplayChanged"), UserControl::onDisplayChanged(e);
    }
    bool onColorSchemeChanged(GUIEvent& e) override
    {
        return note("onColorSchemeChanged"), UserControl::onColorSchemeChanged(e);
    }
    bool onKeyEvent(GUIEvent& e) override { return note("onKeyEvent"), UserControl::onKeyEvent(e); }
    bool onContextMenu(GUIEvent& e) override { return note("onContextMenu"), UserControl::onContextMenu(e); }
    bool onFocusGained(GUIEvent& e) override { return note("onFocusGained"), UserControl::onFocusGained(e); }
    bool onFocusLost(GUIEvent& e) override { return note("onFocusLost"), UserControl::onFocusLost(e); }
    bool onDragEnter(GUIEvent& e) override { return note("onDragEnter"), UserControl::onDragEnter(e); }
    bool onDragOver(GUIEvent& e) override { return note("onDragOver"), UserControl::onDragOver(e); }
    bool onDragLeave(GUIEvent& e) override { return note("onDragLeave"), UserControl::onDragLeave(e); }
    bool onDrop(GUIEvent& e) override { return note("onDrop"), UserControl::onDrop(e); }

private:
    void note(const char* name) { calls.push_back(name); }
};

// One row of the dispatch table: the event to send, the operation it should reach and the answer
// that handleEvent should give.
struct DispatchCase
{
    int32 category;
    int32 type;
    const char* operation; // "" when no operation is called
    bool answer;           // with a host whose own handling takes view events only
};

TEST(UserControlDispatch, EveryEventReachesItsOperationAndAnswersItsDefault)
{
    // Rows with an empty operation, such as 2/5 or 14/0, check that an unhandled category or type
    // calls nothing and answers false. Removal has no row, because it cuts the control from the
    // view that the later rows still use; the next test covers it.
    const DispatchCase table[] = {
        {1, 0, "onFocusGained", false},
        {1, 1, "onFocusLost", false},
        {2, 0, "onMouseDown", false},
        {2, 1, "onMouseUp", false},
        {2, 2, "onMouseEnter", false},
        {2, 3, "onMouseMove", true},
        {2, 4, "onMouseLeave", true},
        {2, 5, "", false},
        {3, 0, "onMouseWheel", false},
        {4, 0, "onKeyEvent", false},
        {5, 0, "", false},
        {6, 0, "onContextMenu", true},
        {7, 0, "onDragEnter", false},
        {7, 1, "onDragOver", true},
        {7, 2, "onDragLeave", true},
        {7, 3, "onDrop", false},
        {8, 0, "onDisplayChanged", false},
        {9, 0, "onColorSchemeChanged", false},
        {10, 0, "", false},
        {11, 0, "draw", true},
        {11, 2, "onActivate", true},
        {11, 3, "onDeactivate", true},
        {11, 4, "onAttached", true},
        {11, 5, "onDetached", true},
        {11, 6, "onSize", true},
        {11, 7, "onStyleChanged", true},
        {11, 8, "onPropertyChanged", true},
        {12, 0, "onTooltipEvent", true},
        {13, 0, "onGestureEvent", true},
        {14, 0, "", false},
    };
    // The raw pointer stays valid as long as view lives, since the host view holds the control.
    // The test does not delete the probe itself.
    auto* probe = new Probe;
    SharedPtr<IView> view = viewOf(probe);
    ASSERT_TRUE(view);
    for (const DispatchCase& c : table)
    {
        SCOPED_TRACE(std::to_string(c.category) + "/" + std::to_string(c.type));
        // One probe serves all rows, so whatever the creation of the view or the previous row
        // recorded has to go first.
        probe->calls.clear();
        GUIViewEvent any; // large enough for every category's payload
        any.category = c.category;
        any.type = c.type;
        EXPECT_EQ(probe->handleEvent(any), c.answer);
        // An empty operation is turned into an empty list. A list holding one empty string would
        // have size 1 and never equal the record of a probe that was not called.
        EXPECT_EQ(probe->calls, std::string(c.operation).empty() ? std::vector<std::string>{}
                                                                 : std::vector<std::string>{c.operation});
    }
}

// Removal is handled apart from the other view events: the control forgets its view and the event
// is answered with false.
TEST(UserControlDispatch, ViewRemovalAnswersFalseAndCutsTheControlFromItsView)
{
    auto* probe = new Probe;
    SharedPtr<IView> view = viewOf(probe);
    GUIViewEvent removed;
    removed.type = GUIViewEvent::kRemoved;
    // A second reference besides the one the view holds. It keeps the probe readable for the
    // checks below, even if handling the removal lets the view's reference go.
    SharedPtr<Probe> keep(probe);
    EXPECT_FALSE(probe->handleEvent(removed));
    EXPECT_EQ(probe->getView(), nullptr);
    EXPECT_EQ(probe->calls, std::vector<std::string>{"onRemoved"});
}

TEST(UserControlLife, TheHostViewKeepsTheControlAndReleasesItWithItself)
{
    // Declared before the view, so the flag still exists whenever the probe's destructor writes to
    // it.
    bool destroyed = false;
    auto* probe = new Probe;
    probe->destroyed = &destroyed;
    SharedPtr<IView> view = viewOf(probe);
    // Drops the view reference that the test holds. As the test took none on the probe, the probe
    // has to end together with its view.
    view = nullptr;
    EXPECT_TRUE(destroyed);
}

TEST(UserControlLife, IsNotMadeByNameSoNoCreatorCanReleaseWhatItsViewHolds)
{
    EXPECT_EQ(UserControl::kClass.createObject(), nullptr);
}

// Three controls cover the constructor's cases: a rectangle with one positive side, an empty one,
// and a full one with style and title.
TEST(UserControlLife, SizeSetsOnlyThePositiveSides)
{
    auto* wide = new Probe(Rect{0, 0, 100, 0});
    SharedPtr<IView> wideView = viewOf(wide);
    // The cast is unchecked and relies on viewOf giving the control a HostView, which is where
    // size, style, title and update count can be read.
    auto* host = static_cast<HostView*>(View::fromIView(wideView.get()));
    EXPECT_EQ(host->getWidth(), 100);
    EXPECT_EQ(host->getHeight(), 0);

    auto* none = new Probe(Rect{}, 0, 0);
    SharedPtr<IView> noneView = viewOf(none);
    auto* plain = static_cast<HostView*>(View::fromIView(noneView.get()));
    EXPECT_EQ(plain->getRect(), Rect{});
    // An empty rectangle must leave the new view untouched, so not even one update is counted.
    EXPECT_EQ(plain->getUpdateCount(), 0);
    EXPECT_EQ(plain->getStyleFlags(), 0);

    String title("Meter");
    auto* styled = new Probe(Rect{0, 0, 40, 30}, 0x2, 0x5, &title);
    SharedPtr<IView> styledView = viewOf(styled);
    auto* third = static_cast<HostView*>(View::fromIView(styledView.get()));
    // The two style arguments share one 64-bit value: 0x2 fills the low half and 0x5 the high
    // half, giving 21474836482. The widening to int64 comes before the shift, because shifting a
    // 32-bit value by 32 is undefined.
    EXPECT_EQ(third->getStyleFlags(), (int64(5) << 32) | 2);
    EXPECT_EQ(text(third->getTitle()), "Meter");
    EXPECT_EQ(styled->getClientRect(), (Rect{0, 0, 40, 30}));
}

TEST(ViewBoxes, SettingTheSameMouseStateDoesNotUpdateTheView)
{
    auto* probe = new Probe(Rect{0, 0, 10, 10});
    SharedPtr<IView> view = viewOf(probe);
    auto* host = static_cast<HostView*>(View::fromIView(view.get()));
    ViewBox box(view.get());
    // Read after the box is made, so updates from setting up the view do not enter the comparison.
    const int32 before = host->getUpdateCount();
    // The state is 0 already, so this call must change nothing. The 2 below is a real change and
    // costs exactly one update.
    box.setMouseState(0);
    EXPECT_EQ(host->getUpdateCount(), before);
    box.setMouseState(2);
    EXPECT_EQ(host->getUpdateCount(), before + 1);
    EXPECT_EQ(box.getMouseState(), 2);
}

// The model sits on the outer view as its controller and the search starts at the inner view.
// Finding it therefore takes the whole climb: inner view, its controller, outer view, then the
// outer controller.
TEST(ViewBoxes, QueryViewHierarchyAsksEachViewThenItsControllerUpwards)
{
    auto model = SharedPtr<ListViewModel>::adopt(new ListViewModel);
    auto* outer = new Probe(Rect{0, 0, 50, 50});
    auto* inner = new Probe(Rect{0, 0, 10, 10});
    SharedPtr<IView> outerView = viewOf(outer);
    SharedPtr<IView> innerView = viewOf(inner);
    auto* outerHost = static_cast<HostView*>(View::fromIView(outerView.get()));
    outerHost->setController(static_cast<IObject*>(model.get()));
    outerHost->addChild(View::fromIView(innerView.get()));

    // The answer comes with a reference of its own, which adopt takes over so that it is released
    // at the end of the test.
    auto found = SharedPtr<IUnknown>::adopt(ViewBox::queryViewHierarchy(IItemModel::iid, innerView.get()));
    // The model is cast to the interface that was asked for, because an object with several bases
    // can have a different address for each of them.
    EXPECT_EQ(found.get(), static_cast<IItemModel*>(model.get()));
    auto host =
        SharedPtr<IUnknown>::adopt(ViewBox::queryViewHierarchy(IUserControlHost::iid, innerView.get()));
    EXPECT_EQ(View::fromIView(static_cast<IView*>(nullptr)), nullptr);
    EXPECT_TRUE(host);
    // No view or controller here offers this interface, so the climb ends at the top with null and
    // there is no reference to release.
    EXPECT_EQ(ViewBox::queryViewHierarchy(IDragSession::iid, innerView.get()), nullptr);
}

// A gesture handler that counts its steps.
class CountingHandler : public UserControl::MouseHandler
{
public:
    using MouseHandler::MouseHandler;
    int32 moves = 0;
    int32 releases = 0;
    // The answer of fillHelpInfo. While it is false the handler has no help to show, even though
    // the text attribute has been set.
    bool describe = false;

protected:
    // Counts first and then returns the base class's answer, so counting does not change how the
    // gesture goes on.
    bool onMove(int32 argument) override { return ++moves, MouseHandler::onMove(argument); }
    void onRelease(bool) override { ++releases; }
    bool fillHelpInfo(Attributes& info) override
    {
        info.setAttribute("text", Variant(String("drag to change")), 0);
        return describe;
    }
};

// Hands out a counting handler for each press and keeps hold of the latest, so a test can read its
// counts and events after the gesture is over.
class Dragged : public UserControl
{
public:
    using UserControl::UserControl;
    // Null until the first press asks for a handler, which is why the test asserts it before use.
    SharedPtr<CountingHandler> last;
    IMouseHandler* createMouseHandler(const GUIMouseEvent&) override
    {
        // adopt takes over the count of 1 that the new object starts with. The retain below adds a
        // second reference for the caller, so the handler survives in last when the caller lets
        // go.
        last = SharedPtr<CountingHandler>::adopt(new CountingHandler(this));
        IMouseHandler* handler = last.get();
        handler->retain();
        return handler;
    }
};

TEST(MouseHandlers, FollowTheGestureFromPressToRelease)
{
    auto* control = new Dragged(Rect{0, 0, 100, 100});
    SharedPtr<IView> view = viewOf(control);
    auto window = makeShared<HeadlessWindow>(100, 100);
    window->setContent(View::fromIView(view.get()));
    // Presses at the first point, moves to the second in 4 steps and releases there. The handler
    // should thus see 4 moves and 1 release.
    window->drag({10, 10}, {50, 30}, 0, 4);
    ASSERT_TRUE(control->last);
    EXPECT_EQ(control->last->moves, 4);
    EXPECT_EQ(control->last->releases, 1);
    EXPECT_EQ(control->last->getFirstEvent().where, (Point{10, 10}));
    EXPECT_EQ(control->last->getCurrentEvent().where, (Point{50, 30}));
    // After a normal release the up event has become the current one, which agrees with finish
    // called with false in the next test.
    EXPECT_EQ(control->last->getCurrentEvent().type, GUIMouseEvent::kMouseUp);
}

// Drives a handler directly, without a control or window, to show which of its three stored events
// each call replaces.
TEST(MouseHandlers, TriggerAndFinishKeepTheirEvents)
{
    UserControl::MouseHandler handler;
    GUIMouseEvent first;
    first.where = {1, 1};
    handler.begin(first);
    EXPECT_EQ(handler.getFirstEvent(), first);
    // No move has come yet, so the previous event starts out as the first one.
    EXPECT_EQ(handler.getPreviousEvent(), first);

    GUIMouseEvent moved;
    moved.type = GUIMouseEvent::kMouseMove;
    moved.where = {5, 6};
    EXPECT_EQ(handler.trigger(moved, 0), 1);
    // Once trigger returns, the event it handled already counts as the previous one for the next
    // step.
    EXPECT_EQ(handler.getPreviousEvent(), moved);

    GUIMouseEvent up;
    up.type = GUIMouseEvent::kMouseUp;
    // With true the up event is not stored and the current event stays the last move; with false,
    // two lines down, it is stored.
    handler.finish(up, true);
    EXPECT_EQ(handler.getCurrentEvent(), moved);
    handler.finish(up, false);
    EXPECT_EQ(handler.getCurrentEvent(), up);

    const GUIMouseEvent empty;
    UserControl::MouseHandler fresh;
    // A handler that has not begun holds a default event, and the pair fields of such an event are
    // -1 and not 0.
    EXPECT_EQ(fresh.getCurrentEvent(), empty);
    EXPECT_EQ(empty.pair[0], -1);
    EXPECT_EQ(empty.pair[1], -1);
}

TEST(MouseHandlers, ShowTheirHelpOnlyWhileHelpIsActive)
{
    IContextHelp& help = GetContextHelp();
    // The help object is shared by all tests in the process, so the test compares with an earlier
    // count and does not expect a fixed number.
    const int32 before = help.countShown();
    CountingHandler handler;
    handler.describe = true;
    handler.begin(GUIMouseEvent{});
    // Help is inactive during the first begin, so nothing is shown although the handler is ready
    // to describe itself.
    EXPECT_EQ(help.countShown(), before);
    help.setHelpActive(true);
    handler.begin(GUIMouseEvent{});
    // Switched off again because the setting is shared and would otherwise reach later tests.
    help.setHelpActive(false);
    EXPECT_EQ(help.countShown(), before + 1);
}

// The same gestures through a user control and through a view of the GUI library's own: both
// note each event's type and its key and button bits in one shared encoding.
class NotingControl : public UserControl
{
public:
    using UserControl::UserControl;
    // Borrowed, and used by note without a check for null: a test has to set it before the first
    // event arrives.
    std::vector<std::string>* notes = nullptr;

protected:
    bool onMouseDown(GUIMouseEvent& e) override { return note(e), true; }
    bool onMouseUp(GUIMouseEvent& e) override { return note(e), true; }
    bool onMouseEnter(GUIMouseEvent& e) override { return note(e), true; }
    bool onMouseMove(GUIMouseEvent& e) override { return note(e), true; }
    bool onMouseLeave(GUIMouseEvent& e) override { return note(e), true; }
    bool onMouseWheel(GUIMouseEvent& e) override { return note(e), true; }

private:
    // Writes the type and the key bits, such as "3 0" for a move without keys. The wheel has a
    // category of its own, so it is named by that and not by its type.
    void note(const GUIMouseEvent& e)
    {
        const std::string kind = e.category == GUIEvent::kWheelEvent ? "wheel" : std::to_string(e.type);
        notes->push_back(kind + " " + std::to_string(e.keys));
    }
};

// The counterpart on the view side. It has no separate operations for entering and leaving: those
// events reach onMouseMove too, with types 2 and 4, and so give the same notes as the control's
// own operations.
class NotingView : public View
{
public:
    std::vector<std::string> notes;
    bool onMouseDown(const MouseEvent& e) override { return note(e), true; }
    bool onMouseMove(const MouseEvent& e) override { return note(e), true; }
    bool onMouseUp(const MouseEvent& e) override { return note(e), true; }
    bool onWheel(const WheelEvent& e) override
    {
        notes.push_back("wheel " + std::to_string(e.modifiers));
        return true;
    }

private:
    void note(const MouseEvent& e)
    {
        notes.push_back(std::to_string(e.type) + " " + std::to_string(e.modifiers));
    }
};

TEST(UserControlInput, AControlAndAViewSeeTheSameEventTypesAndModifiers)
{
    // No key, each key alone, all three together, and the right button with a key, which is the
    // one row that names its button.
    const int32 table[] = {
        0, kShiftKey, kCommandKey, kOptionKey, kShiftKey | kCommandKey | kOptionKey, kRButton | kShiftKey};
    for (int32 modifiers : table)
    {
        SCOPED_TRACE(modifiers);
        // Declared before the hosted view, so the list outlives the control that writes to it.
        std::vector<std::string> controlNotes;
        auto* control = new NotingControl(Rect{0, 0, 100, 100});
        control->notes = &controlNotes;
        SharedPtr<IView> hosted = viewOf(control);
        auto view = makeShared<NotingView>();
        // The same rectangle as the control's, so that each point below lies inside or outside
        // both of them alike.
        view->setRect({0, 0, 100, 100});

        // The cast gives both list entries the type View*, without which the braces would not form
        // one list. Each content then gets a window of its own and the same input.
        for (View* content : {View::fromIView(hosted.get()), static_cast<View*>(view.get())})
        {
            // Larger than the content by 20 on each side, so {110, 110} is still within the window
            // but outside the content.
            auto window = makeShared<HeadlessWindow>(120, 120);
            window->setContent(content);
            window->dispatchMouseMove({10, 10}, modifiers); // enters, then moves
            window->dispatchMouseDown({10, 10}, modifiers);
            window->dispatchMouseMove({20, 30}, modifiers);
            window->dispatchMouseUp({20, 30}, modifiers);
            window->dispatchWheel({20, 30}, 1.f, modifiers);
            window->dispatchMouseMove({110, 110}, modifiers); // leaves
            // The content is held by its own pointer and lives on after this window, so it is
            // taken out before the window goes.
            window->setContent(nullptr);
        }
        EXPECT_EQ(controlNotes, view->notes);
        // A press carries its button: the primary one unless the event names another.
        const int32 pressed = (modifiers & kRButton) ? modifiers : modifiers | kLButton;
        // The move and the release after the press carry the button too, although the calls above
        // pass plain modifiers. The wheel and the leave come after the release and have lost it
        // again. In the right button row both values are equal, so all seven notes end in the same
        // number.
        const std::vector<std::string> expected = {
            "2 " + std::to_string(modifiers), "3 " + std::to_string(modifiers),
            "0 " + std::to_string(pressed),   "3 " + std::to_string(pressed),
            "1 " + std::to_string(pressed),   "wheel " + std::to_string(modifiers),
            "4 " + std::to_string(modifiers)};
        EXPECT_EQ(controlNotes, expected);
    }
}

//------------------------------------------------------------------------------------------------
// Drag handlers

class FakeSprite : public RefCounted<IDragSprite>
{
public:
    // A log of the calls in order, for example "move 10,100" and then "hide".
    std::vector<std::string> steps;
    Point where;
    void moveTo(Point to, bool) override
    {
        where = to;
        steps.push_back("move " + std::to_string(to.x) + "," + std::to_string(to.y));
    }
    void show(bool) override { steps.push_back("show"); }
    void hide(bool) override { steps.push_back("hide"); }
};

// Counts how often it is asked for help and notes the positions it gets, so the parent and child
// of a nested drag can be told apart.
class HelpfulHandler : public DragHandler
{
public:
    using DragHandler::DragHandler;
    int32 described = 0;
    std::vector<Point> seen;
    bool dragOver(const GUIDragEvent& event) override
    {
        // Noted before the base class runs, exactly as received. For a child this means the offset
        // has been applied already.
        seen.push_back(event.where);
        return DragHandler::dragOver(event);
    }

protected:
    bool fillHelpInfo(Attributes&) override
    {
        ++described;
        return true;
    }
};

// The session is not retained here for the caller: it must stay alive while the event is in use.
GUIDragEvent dragEvent(int32 type, Point where, IDragSession* session)
{
    GUIDragEvent event;
    event.type = type;
    event.where = where;
    event.session = session;
    return event;
}

TEST(DragHandlers, TheNullHandlerRefusesTheDropAndIsTheOnlyNullOne)
{
    auto session = DragHandler::createDragSession();
    ASSERT_TRUE(session);
    // Starts from a copy result, so that the kDropNone below proves that the handler changed it.
    session->setResult(IDragSession::kDropCopy);
    auto refusing = SharedPtr<NullDragHandler>::adopt(new NullDragHandler);
    // Refusing shows in the session's result and not in the answer, which is still true.
    EXPECT_TRUE(refusing->dragEnter(dragEvent(0, {1, 1}, session.get())));
    EXPECT_EQ(session->getResult(), IDragSession::kDropNone);
    EXPECT_TRUE(refusing->isNullHandler());
    auto plain = SharedPtr<DragHandler>::adopt(new DragHandler);
    EXPECT_FALSE(plain->isNullHandler());
}

TEST(DragHandlers, WithoutSpriteAndChildEveryStepAnswersTrue)
{
    auto session = DragHandler::createDragSession();
    auto handler = SharedPtr<DragHandler>::adopt(new DragHandler);
    for (int32 type = 0; type < 4; ++type)
    {
        const GUIDragEvent event = dragEvent(type, {3, 4}, session.get());
        // The types 0 to 3 stand for enter, over, leave and drop, in the order a drag can produce
        // them.
        const bool answer = type == 0   ? handler->dragEnter(event)
                            : type == 1 ? handler->dragOver(event)
                            : type == 2 ? handler->dragLeave(event)
                                        : handler->drop(event);
        EXPECT_TRUE(answer) << type;
    }
    EXPECT_TRUE(handler->afterDrop(dragEvent(3, {3, 4}, session.get())));
    EXPECT_FALSE(handler->hasSprite());
}

TEST(DragHandlers, TheSpriteFollowsThePointerAndATouchDragLiftsIt)
{
    auto sprite = makeShared<FakeSprite>();
    auto handler = SharedPtr<DragHandler>::adopt(new DragHandler);
    handler->setSprite(sprite.get());
    auto session = makeShared<DragSession>();
    handler->dragEnter(dragEvent(0, {10, 100}, session.get()));
    EXPECT_EQ(sprite->where, (Point{10, 100}));

    session->setInputKind(IDragSession::kTouchInput);
    handler->dragEnter(dragEvent(0, {10, 100}, session.get()));
    // For touch the sprite is raised by 60: y goes from 100 to 40 while x stays 10, unlike the
    // pointer drag above.
    EXPECT_EQ(sprite->where, (Point{10, 40}));
    handler->drop(dragEvent(3, {10, 100}, session.get()));
    EXPECT_EQ(sprite->steps.back(), "hide");
    // Emptied so that the "hide" from the drop cannot be taken for the one that the handler's end
    // should cause.
    sprite->steps.clear();
    handler = nullptr;
    EXPECT_EQ(sprite->steps, std::vector<std::string>{"hide"});
}

// Entering the parent also enters its child, yet the help appears once, because a flag set during
// the child call keeps the child from describing itself.
TEST(DragHandlers, ANestedChildDoesNotShowTheHelpAgainAndSeesItsOffset)
{
    auto child = SharedPtr<HelpfulHandler>::adopt(new HelpfulHandler);
    auto parent = SharedPtr<HelpfulHandler>::adopt(new HelpfulHandler);
    parent->setChildHandler(child.get());
    parent->setChildOffset({5, -5});
    auto session = makeShared<DragSession>();
    IContextHelp& help = GetContextHelp();
    help.setHelpActive(true);
    // Taken after help is switched on, so the difference belongs to the drag alone.
    const int32 before = help.countShown();
    parent->dragEnter(dragEvent(0, {20, 20}, session.get()));
    EXPECT_EQ(help.countShown(), before + 1);
    EXPECT_EQ(parent->described, 1);
    EXPECT_EQ(child->described, 0);
    // Outside a child call the flag is clear again.
    child->dragEnter(dragEvent(0, {20, 20}, session.get()));
    // Entered directly, the same child does describe itself, so the suppression ended with the
    // parent's call.
    EXPECT_EQ(child->described, 1);
    parent->dragLeave(dragEvent(2, {20, 20}, session.get()));
    EXPECT_EQ(help.getShownHelp(), nullptr);
    help.setHelpActive(false);

    parent->dragOver(dragEvent(1, {20, 20}, session.get()));
    // Stops the test here if the child was not reached, since back() on an empty list is
    // undefined.
    ASSERT_FALSE(child->seen.empty());
    // The parent adds the child's offset to the position: 20 + 5 = 25 and 20 - 5 = 15.
    EXPECT_EQ(child->seen.back(), (Point{25, 15}));
}

TEST(DragHandlers, ACopyHoldsItsOwnReferencesToTheDraggedItems)
{
    auto item = SharedPtr<ListViewItem>::adopt(new ListViewItem(String("a")));
    auto handler = SharedPtr<DragHandler>::adopt(new DragHandler);
    handler->addItem(static_cast<IObject*>(item.get()));
    auto copy = SharedPtr<Object>::adopt(handler->clone());
    // Ends the original before the copy is read, so the copy cannot lean on the original's list.
    handler = nullptr;
    auto* copied = static_cast<DragHandler*>(copy.get());
    ASSERT_EQ(copied->countItems(), 1);
    EXPECT_EQ(unknown_cast<ListViewItem>(copied->getItem(0)), item.get());
}

TEST(DragSessions, AnInjectedDragWalksTheHandlerAndTheHostedControl)
{
    auto* control = new Probe(Rect{0, 0, 50, 50});
    SharedPtr<IView> view = viewOf(control);
    auto window = makeShared<HeadlessWindow>(50, 50);
    window->setContent(View::fromIView(view.get()));
    auto sprite = makeShared<FakeSprite>();
    // Built with the view that the drag starts from, while the session below also uses that view
    // as its target.
    auto handler = SharedPtr<DragHandler>::adopt(new DragHandler(view.get()));
    handler->setSprite(sprite.get());
    auto session = makeShared<DragSession>();
    session->setDragHandler(handler.get());
    session->dragTo(View::fromIView(view.get()), {5, 5});
    session->dropAt(View::fromIView(view.get()), {6, 6});
    // The drag to {5, 5} and the drop at {6, 6} together give one enter, two overs and the drop.
    // No leave appears, since the pointer stays on the control until the end.
    EXPECT_EQ(control->calls,
              (std::vector<std::string>{"onDragEnter", "onDragOver", "onDragOver", "onDrop"}));
    // The test still holds the handler, so this "hide" comes from the drop and not from the
    // handler's end.
    EXPECT_EQ(sprite->steps.back(), "hide");
    // The session lets go of its handler once the drop is done.
    EXPECT_EQ(session->getDragHandler(), nullptr);
}

//------------------------------------------------------------------------------------------------
// Tooltip popups

TEST(TooltipPopups, OneOpensAtATimeAndHideTooltipClosesIt)
{
    auto first = SharedPtr<TooltipPopup>::adopt(new TooltipPopup);
    auto second = SharedPtr<TooltipPopup>::adopt(new TooltipPopup);
    // The tooltip state is shared by the process, so the count is compared with its value before
    // the first popup.
    const int32 hidden = GetTooltipState().hideCount;
    const Point at{3, 4};
    first->show(String("-6 dB"), &at);
    EXPECT_TRUE(first->isOpen());
    EXPECT_EQ(GetTooltipState().hideCount, hidden + 1);
    EXPECT_EQ(GetTooltipState().popupText, "-6 dB");
    // Showing an open popup again replaces its text. Without a point it goes to the default place,
    // unlike the first call.
    first->show(String("-5 dB"));
    EXPECT_TRUE(GetTooltipState().popupAtDefault);
    EXPECT_EQ(GetTooltipState().popupText, "-5 dB");
    second->show(String("other"));
    // The first popup is still open, so the second one is turned down and does not replace it.
    EXPECT_FALSE(second->isOpen());

    auto atom = SharedPtr<IAtom>::adopt(GetAtomTable().createAtom("GUI.Controls"));
    // The popup is closed by a message sent through a named atom, so the sender needs no pointer
    // to the popup.
    Message hide("HideTooltip");
    atom->signal(hide);
    EXPECT_FALSE(first->isOpen());
    EXPECT_FALSE(GetTooltipState().popupVisible);
}

} // namespace

namespace
{

// Takes only the items that are attribute lists.
class ListTaker final : public DragHandler
{
protected:
    SharedPtr<IUnknown> prepareItem(IUnknown* item, IDragSession& session) override
    {
        // A URL goes straight to the default handling. For other items the list check below
        // decides, and null means that the item is left out.
        if (UnknownPtr<IUrl> url{item})
            return DragHandler::prepareItem(item, session);
        UnknownPtr<IAttributes> list{item};
        return list ? DragHandler::prepareItem(item, session) : nullptr;
    }
};

} // namespace

// The session keeps its refused message when the list is added, so the second prepare sees two
// items and must take one of them.
TEST(DragHandlers, PrepareTakesWhatPrepareItemAnswersAndFalseWhenNothing)
{
    auto handler = SharedPtr<ListTaker>::adopt(new ListTaker);
    auto session = makeShared<DragSession>();
    auto other = SharedPtr<Message>::adopt(new Message("other"));
    session->addItem(static_cast<IMessage*>(other.get()));
    EXPECT_FALSE(handler->prepare(*session));
    EXPECT_EQ(handler->countItems(), 0);

    auto list = SharedPtr<Attributes>::adopt(new Attributes);
    session->addItem(static_cast<IAttributes*>(list.get()));
    EXPECT_TRUE(handler->prepare(*session));
    ASSERT_EQ(handler->countItems(), 1);
    EXPECT_EQ(UnknownPtr<IAttributes>(handler->getItem(0)).get(), static_cast<IAttributes*>(list.get()));
}

TEST(DragHandlers, AFolderGivesItsFilesUpToTheMaximumAndAFileGivesNothing)
{
    // HOME has to be set, as a path cannot be built from a null pointer.
    const std::filesystem::path folder = std::filesystem::path(std::getenv("HOME")) / "dragfolder";
    // Clears what an interrupted run may have left, so the folder holds just what is made here.
    std::filesystem::remove_all(folder);
    // The subfolder is there to show that folders are not handed out: each item taken below must
    // be a file.
    std::filesystem::create_directories(folder / "sub");
    // Five files are more than the maximum of 3, so the limit and not the folder's content decides
    // the count.
    for (const char* name : {"1", "2", "3", "4", "5"})
        std::ofstream(folder / name) << name;
    Url folderUrl, fileUrl;
    folderUrl.setNativePath(String::fromUTF8(folder.string().c_str()), IUrl::kFolder);
    fileUrl.setNativePath(String::fromUTF8((folder / "1").string().c_str()), IUrl::kFile);
    auto session = makeShared<DragSession>();

    auto handler = SharedPtr<DragHandler>::adopt(new DragHandler);
    EXPECT_FALSE(handler->prepareFolderItems(fileUrl, *session, 3));
    EXPECT_EQ(handler->countItems(), 0);
    EXPECT_TRUE(handler->prepareFolderItems(folderUrl, *session, 3));
    ASSERT_EQ(handler->countItems(), 3);
    for (int32 i = 0; i < 3; ++i)
    {
        UnknownPtr<IUrl> item{handler->getItem(i)};
        ASSERT_TRUE(item);
        EXPECT_EQ(item->getType(), IUrl::kFile);
    }
    // A failed assertion returns before this line and leaves the folder behind, which the removal
    // at the start of the next run takes care of.
    std::filesystem::remove_all(folder);
}
