/*
 * Keeps one proxy parameter in step with a group of member parameters. Member changes arrive in
 * notify, which posts a sync message to the handler itself; when that message comes back,
 * proxyFromMembers computes the proxy's value according to the mode. In the other direction,
 * paramChanged reacts to the proxy as its controller and membersFromProxy writes to the members.
 */
#include "framework/components/multiparamproxy.h"

#include "platform/base/iparameter.h"
#include "framework/components/parameter.h"
#include "framework/core/messaging/message.h"
#include "platform/zyktext/variant.h"

namespace Zyk
{

ZYK_DEFINE_CLASS_HIDDEN(MultiParamProxyHandler, Object)

MultiParamProxyHandler::MultiParamProxyHandler(int32 mode, IParameter* proxy) : mode(mode), proxy(proxy)
{
    // Makes this handler the proxy's controller while leaving the proxy's tag as it was.
    if (proxy)
        proxy->connect(this, proxy->getTag());
}

MultiParamProxyHandler::MultiParamProxyHandler(const MultiParamProxyHandler& other)
    : Object(other), IParamObserver(), mode(other.mode), proxy(other.proxy)
{
    // A copy observes the same members but does not connect to the proxy, whose controller stays
    // as it is. This is why the destructor checks the controller before disconnecting.
    for (const auto& member : other.members)
    {
        members.push_back(member);
        observe(member.get());
    }
}

MultiParamProxyHandler::~MultiParamProxyHandler()
{
    removeAll();
    // The proxy is not gone with its handler: it must not call back into it.
    if (proxy && proxy->getController() == static_cast<IParamObserver*>(this))
        proxy->connect(nullptr, proxy->getTag());
}

tresult MultiParamProxyHandler::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(IParamObserver, iid, object)
    return Object::queryInterface(iid, object);
}

void MultiParamProxyHandler::observe(IParameter* member)
{
    ISubject::addObserver(member, static_cast<IObserver*>(this));
}

void MultiParamProxyHandler::postSync()
{
    (new Message("syncProxyParameter"))->post(static_cast<IObserver*>(this), 0);
}

void MultiParamProxyHandler::addMember(IParameter* member)
{
    if (!member)
        return;
    members.emplace_back(member);
    observe(member);
    postSync();
}

void MultiParamProxyHandler::removeAll()
{
    std::vector<SharedPtr<IParameter>> old;
    old.swap(members);
    // Walks the swapped-out list, so members is already empty while the observers are removed.
    for (const auto& member : old)
        ISubject::removeObserver(member.get(), static_cast<IObserver*>(this));
    old.clear();
    postSync();
}

void MultiParamProxyHandler::notify(ISubject* subject, IMessage& message)
{
    if (isMessage(message, "syncProxyParameter"))
        proxyFromMembers();
    else if (isMessage(message, "changed") && UnknownPtr<IParameter>(subject))
        postSync();
}

bool MultiParamProxyHandler::paramChanged(IParameter* parameter)
{
    if (!parameter || parameter != proxy.get())
        return false;
    membersFromProxy();
    return true;
}

void MultiParamProxyHandler::proxyFromMembers()
{
    if (!proxy)
        return;
    // An empty group disables the proxy and shows its minimum.
    proxy->enable(!members.empty());
    if (members.empty())
    {
        Variant min;
        proxy->getMin(min);
        proxy->setValue(min, false);
        return;
    }
    Variant result;
    if (mode == kAnyOn)
    {
        for (const auto& member : members)
        {
            Variant value, min;
            member->getValue(value);
            member->getMin(min);
            // A member counts as on when it is above its own minimum: with two 0..1 switches at 0
            // and 1 the result is 1. If none is on, the result stays empty and the proxy is
            // disabled below.
            if (value > min)
            {
                result = Variant(int64(1));
                break;
            }
        }
    }
    else
    {
        members.front()->getValue(result);
        for (size_t i = 1; i < members.size(); ++i)
        {
            Variant value;
            members[i]->getValue(value);
            // Members at 3, 7 and 5 give 3 in kMinimum; the remaining mode branch gives 7.
            if (mode == kMinimum ? value < result : value > result)
                result = value;
        }
    }
    // No update is requested, so the controller is not told; otherwise paramChanged would write
    // the computed value back to the members.
    proxy->setValue(result, false);
    if (mode == kAnyOn)
        proxy->enable(Parameter::isTruthy(result));
}

void MultiParamProxyHandler::membersFromProxy()
{
    Variant value;
    proxy->getValue(value);
    // A member's setValue may reach code that changes the group: walk a counted snapshot.
    const std::vector<SharedPtr<IParameter>> snapshot = members;
    for (const auto& member : snapshot)
    {
        Variant target = value;
        // In this mode the proxy's value is not used: operating the proxy switches each member off
        // by setting its own minimum.
        if (mode == kAnyOn)
            member->getMin(target);
        Variant current;
        member->getValue(current);
        // Members already at the target are left alone; the others are set with an update, so
        // their own controllers are told.
        if (current != target)
            member->setValue(target, true);
    }
}

} // namespace Zyk
