// Test doubles shared by the parameter tests: a controller that records what its parameters
// tell it and an observer that records the messages it receives.
#pragma once

#include "platform/base/icontroller.h"
#include "platform/base/iparameter.h"
#include "framework/core/messaging/message.h"
#include "framework/core/objects/object.h"
#include "platform/zyksystem/imainloop.h"
#include "platform/zyksystem/zyksystem.h"

#include <string>
#include <vector>

namespace ZykTest
{

using namespace Zyk;

class RecordingController : public Object, public IParamObserver
{
public:
    int changed = 0;
    std::vector<std::string> edits; // "begin name" / "end name"
    std::vector<std::string> notices;
    double valueSeen = 0; // the value at the last paramChanged

    tresult queryInterface(const UIDBytes& iid, void** object) override
    {
        ZYK_QUERY_INTERFACE(IParamObserver, iid, object)
        return Object::queryInterface(iid, object);
    }
    ZYK_FORWARD_RETAIN_RELEASE(Object)

    bool paramChanged(IParameter* parameter) override
    {
        ++changed;
        Variant value;
        parameter->getValue(value);
        valueSeen = value.asDouble();
        return true;
    }
    void paramEdit(IParameter* parameter, bool begin) override
    {
        edits.push_back(std::string(begin ? "begin " : "end ") + parameter->getName().str());
    }
    void notify(ISubject*, IMessage& message) override { notices.emplace_back(message.getID().str()); }
};

class RecordingObserver : public Object
{
public:
    std::vector<std::string> messages;

    void notify(ISubject*, IMessage& message) override { messages.emplace_back(message.getID().str()); }
    int count(const char* id) const
    {
        int n = 0;
        for (const auto& m : messages)
            n += m == id;
        return n;
    }
};

inline int32 pump()
{
    return GetMainLoop().pump(0);
}

} // namespace ZykTest
