// Channels and groups for the tests: a channel that binds the four parameters a mixer panel
// binds (all mirrored), a group of such channels, and an observer that logs the messages its
// subjects signal.
#pragma once

#include "componenttree/model/channelcomponent.h"
#include "componenttree/model/channelgroup.h"
#include "framework/core/messaging/message.h"
#include "platform/base/gccstringwarnings.h"
#include "platform/base/refcounted.h"
#include "platform/zyksystem/imainloop.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/variant.h"

#include <string>
#include <vector>

namespace Vantorin::QX::Testing
{

class TestChannel : public ChannelComponent
{
public:
    explicit TestChannel(const Zyk::String& name = Zyk::String()) : ChannelComponent(name)
    {
        addMirrored(getParams().addParam("select", 12));
        addMirrored(getParams().addString("username", 2));
        addMirrored(getParams().addString("name", 1));
        addMirrored(getParams().addParam("link", 20));
    }
    Object* clone() const override { return new TestChannel(*this); }

    void bindParameters() override
    {
        selectParam = findParameter("select");
        userNameParam = findParameter("username");
        nameParam = findParameter("name");
        linkParam = findParameter("link");
    }

    // The value as the device sets it: nothing is sent back.
    void setFromDevice(const char* parameter, const Zyk::Variant& value)
    {
        findParameter(parameter)->setValue(value, false);
    }
    Zyk::int32 valueOf(const char* parameter)
    {
        Zyk::Variant value;
        findParameter(parameter)->getValue(value);
        return value.asInt();
    }

private:
    static void addMirrored(Zyk::IParameter* parameter)
    {
        parameter->setState(Zyk::IParameter::kRemote, true);
    }
};

// A group of count TestChannels ("ch1", "ch2", ...), started.
inline Zyk::SharedPtr<ChannelGroupComponent> makeGroup(Zyk::int32 count, const char* name = "group")
{
    auto group = Zyk::makeShared<ChannelGroupComponent>(Zyk::String(name));
    for (Zyk::int32 i = 0; i < count; ++i)
    {
        Zyk::String channelName("ch");
        channelName.appendIntValue(i + 1);
        group->addChild(Zyk::makeShared<TestChannel>(channelName).detach());
    }
    group->initialize(nullptr);
    return group;
}

inline TestChannel* channelAt(ChannelGroupComponent& group, Zyk::int32 index)
{
    return static_cast<TestChannel*>(group.getChild(index));
}

// Logs "id" or "id:arg0" for every message of the subjects it observes.
class MessageLog final : public Zyk::Uncounted<Zyk::IObserver>
{
public:
    ZYK_BEGIN_GCC12_STRING_BUILDING
    void notify(Zyk::ISubject*, Zyk::IMessage& message) override
    {
        std::string entry = message.getID().str();
        if (message.getArgCount() > 0)
            entry += ":" + std::to_string(message.getArg(0).asInt());
        entries.push_back(entry);
    }
    ZYK_END_GCC12_STRING_BUILDING
    Zyk::int32 count(const std::string& id) const
    {
        Zyk::int32 n = 0;
        for (const std::string& entry : entries)
            n += entry == id ? 1 : 0;
        return n;
    }
    std::vector<std::string> entries;
};

// Delivers what was signalled deferred.
inline void deliverDeferred()
{
    Zyk::GetMainLoop().pump(0);
}

} // namespace Vantorin::QX::Testing
