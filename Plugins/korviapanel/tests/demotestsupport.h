// What the demo mixer's tests share: the model documents read from the source tree, the main
// loop on a fake clock, the network library started on loopback with a port of the program's
// own, a log of the servers it announces inside this process, and walks over a mirrored tree.
#pragma once

#include "componenttree/client/networklistener.h"
#include "componenttree/client/serverdescription.h"
#include "platform/base/refcounted.h"
#include "platform/base/sharedptr.h"
#include "platform/qxnet/tests/testsupport.h"
#include "platform/zykgui/itemviews/iitemview.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace Zyk
{
struct IParameter;
class View;
} // namespace Zyk

namespace Vantorin::QX
{
class ConsoloComponent;
class ControlPanel;
} // namespace Vantorin::QX

namespace Vantorin::Quillon
{
class KVDemoServerComponent;
}

namespace Vantorin::Quillon::Test
{

// A list view that only keeps the focus and the selection its model sets; the focused row is
// the selection.
class FocusView final : public Zyk::RefCounted<Zyk::IItemView>
{
public:
    Zyk::int32 focus = -1;
    Zyk::int32 selections = 0;
    Zyk::int32 clearedSelections = 0;

    bool getSelectedItem(Zyk::ItemIndex& index, Zyk::int32 n) override
    {
        if (n > 0 || focus < 0)
            return false;
        index = Zyk::ItemIndex::fromRow(focus);
        return true;
    }
    void selectItem(const Zyk::ItemIndex&, bool) override {}
    void selectAll(bool state) override
    {
        if (!state)
            ++clearedSelections;
    }
    bool getFocusItem(Zyk::ItemIndex& index) override { return getSelectedItem(index, 0); }
    void setFocusItem(const Zyk::ItemIndex& index, bool select) override
    {
        focus = index.getRow();
        selections += select ? 1 : 0;
    }
    void invalidateItem(const Zyk::ItemIndex&) override {}
    void invalidateView() override {}
    void setViewArgument(Zyk::IUnknown*) override {}
};

// What the host's network presentation learns: every server the library announces, as the
// description a panel connects to.
class Discovery : public QX::NetworkListener
{
public:
    std::vector<Zyk::SharedPtr<QX::ServerDescription>> servers;

    QX::ServerDescription* find(const char* title) const
    {
        for (const Zyk::SharedPtr<QX::ServerDescription>& server : servers)
            if (server->getTitle().toUtf8() == title)
                return server.get();
        return nullptr;
    }

protected:
    void onServerAvailable(QX::ServerDescription* description) override
    {
        if (description)
            servers.emplace_back(description);
    }
    void onServerUnavailable(Zyk::int32) override {}
    void onErrorReported(Zyk::int32, const Zyk::String&, Zyk::uint16) override {}
};

// The C32 template's channel groups and their sizes.
struct GroupSize
{
    const char* group;
    Zyk::int32 channels;
};
constexpr GroupSize kZarnGroups[] = {{"line", 32}, {"aux", 14},   {"fxbus", 4},    {"sub", 4},
                                     {"main", 1},  {"return", 4}, {"fxreturn", 4}, {"talkback", 1}};

class DemoTest : public ::testing::Test
{
protected:
    QxTest::Recorder discovered;

    void SetUp() override;
    void TearDown() override;

    // Runs the network library's periodic processing and the main loop until done holds.
    static bool pumpUntil(const std::function<bool()>& done);
    // A few rounds of both, for checks that something does not arrive.
    static void settle();
    // The fake clock of the main loop.
    static void advance(Zyk::int64 milliseconds);
    // Until done holds, the fake clock moved by the demo's idle period each round: the demo sends
    // file blocks and answers preset requests on its idle tick.
    static bool served(const std::function<bool()>& done);
    // Starts the panel and the demo, connects the panel to the demo once it is discovered and
    // waits for the panel's synchronisation (a fatal failure on the way).
    void switchOn(QX::ControlPanel& panel, KVDemoServerComponent& demo);
    // Disconnects and stops the panel (telling the demo), switches the demo off if it serves,
    // and lets both settle; either may be null.
    static void switchOff(QX::ControlPanel* panel, KVDemoServerComponent* demo);
};

// The folder of the demo's preset memory that holds one kind of preset ("scene", "channel").
std::filesystem::path presetFolderOnDemo(const KVDemoServerComponent& demo, const char* kind);

// The strip views of an editor's group box named like the group, in order, its header left out.
std::vector<Zyk::View*> stripsOfGroup(Zyk::View& stripsView, const char* groupName);

// What a client was sent, one line per packet: "BO perm 01 01 00 00 00 00 00", "ZM Synchronize",
// "JM SubscriptionReply", "PV line/ch5/select 1"; other codes by their two letters alone.
struct PacketTrace
{
    std::vector<std::string> lines;

    void record(const QX::Packet& packet);
    // The lines that start with prefix, in order.
    std::vector<std::string> startingWith(const std::string& prefix) const;
};

// The parameter at a path below root ("line/ch1/volume"); null when there is none.
Zyk::IParameter* parameterAt(QX::ConsoloComponent& root, const char* path);
// The parameter's value as text (a string parameter's text, a number's value).
std::string valueText(Zyk::IParameter& parameter);
// The value is the default as the parameter bounds it (its range, its steps), to a float's
// precision.
bool holdsDefault(Zyk::IParameter& parameter);
// Calls visit with the path below root of every parameter of the tree.
void forEachParameter(QX::ConsoloComponent& root,
                      const std::function<void(const std::string& path, Zyk::IParameter& parameter)>& visit);

} // namespace Vantorin::Quillon::Test
