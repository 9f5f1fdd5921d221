// What the component-model tests share: the fixture documents, models read from text, a dump of
// a built tree (paths, types, ranges, defaults, steps, tags, states, formatter and curve names,
// class data), the warnings of the debug output and two component classes registered by name.
#pragma once

#include "componenttree/client/remotecomponent.h"
#include "componenttree/model/consolocomponentbuilder.h"

#include <string>
#include <vector>

namespace Vantorin::QX::Test
{

// A file of componenttree/tests/data.
std::string dataPath(const std::string& relative);

// The model read from text (includes are not read); false when the reader refused it.
bool readModel(ComponentModel& model, const std::string& text);

// Builds the template of a model given as text into a new unnamed RemoteComponent root.
Zyk::SharedPtr<RemoteComponent> buildFromText(const std::string& modelText, const char* templateId,
                                              bool* built = nullptr);

// One line per component ("[path] class ...") and per parameter, depth first in child order.
std::string dumpTree(const ConsoloComponent& root);

// The warnings written since the last clearWarnings, without the "### Warning: " prefix.
void clearWarnings();
std::vector<std::string> warnings();
bool warned(const std::string& text);

std::string readFile(const std::string& path);

// A channel group: no behaviour of its own.
class TestGroup : public RemoteComponent
{
    ZYK_DECLARE_CLASS(TestGroup, RemoteComponent)
    Object* clone() const override { return new TestGroup(*this); }
};

// Keeps the names of its class data's keys, in order.
class TestStrip : public RemoteComponent
{
    ZYK_DECLARE_CLASS(TestStrip, RemoteComponent)
    Object* clone() const override { return new TestStrip(*this); }
    void setClassData(const Zyk::Attributes& classData) override;
    std::string classDataKeys;
};

} // namespace Vantorin::QX::Test
