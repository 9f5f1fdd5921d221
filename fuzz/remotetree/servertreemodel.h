// The tree the server-tree fuzz target publishes: two channel "strip"s with a parameter of every
// type (float, toggle, integer, string, list, colour, a read-only meter and a private toggle), a
// "desk" that runs the commands and menu items it offers and counts every one it ran, and an
// "alias" component whose parameters stand for strip 1's volume and colour. Apart from the target
// because the model's kinds and the network's packet codes share names.
#pragma once

#include "componenttree/server/servercomponent.h"

#include <string>
#include <vector>

namespace Vantorin::QX::Fuzz
{

// Runs ("Desk", "Reset") and the items ("Scene", "Recall") and ("Scene", "Store") that its
// "scene" parameter's menu offers; records each it ran as "category/name".
class FuzzDesk : public ServerComponent
{
    ZYK_DECLARE_CLASS(FuzzDesk, ServerComponent)

    std::vector<std::string> ran;

    Object* clone() const override { return new FuzzDesk(*this); }
    bool checkCommandCategory(const Zyk::CommandMsg& command) override;
    bool interpretCommand(const Zyk::CommandMsg& command) override;
    void notify(Zyk::ISubject* subject, Zyk::IMessage& message) override;

    // Whether the desk offers this command.
    static bool offers(const std::string& categoryAndName);
};

// Builds the tree into root (of class ServerComponent) and points the aliases at their
// originals; false when the builder refused it.
bool buildServerTree(ConsoloComponent& root);

} // namespace Vantorin::QX::Fuzz
