// MultiParamProxyHandler: keeps one proxy parameter in step with a group of member parameters.
// The proxy shows the smallest member value (mode 0), the largest (mode 1) or whether any member
// is above its minimum (mode 2); changing the proxy sets every member. It is the proxy's
// controller; members are counted and observed, and their changes are folded into the proxy
// after the current change has finished (a posted "syncProxyParameter"). Main thread only.
#pragma once

#include "platform/base/icontroller.h"
#include "framework/core/objects/metaclass.h"
#include "platform/base/sharedptr.h"

#include <vector>

namespace Zyk
{

class MultiParamProxyHandler : public Object, public IParamObserver
{
    ZYK_DECLARE_CLASS(MultiParamProxyHandler, Object)

    enum Mode : int32
    {
        kMinimum = 0,
        kMaximum = 1,
        kAnyOn = 2,
    };

    // Counts the proxy and becomes its controller, keeping its tag.
    explicit MultiParamProxyHandler(int32 mode = kMinimum, IParameter* proxy = nullptr);
    // Shares the proxy, counts and observes the same members and keeps the mode; the proxy stays
    // connected to the source.
    MultiParamProxyHandler(const MultiParamProxyHandler& other);
    // Lets go of the members and, when it is still the proxy's controller, disconnects it.
    ~MultiParamProxyHandler() override;

    tresult queryInterface(const UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(Object)
    Object* clone() const override { return new MultiParamProxyHandler(*this); }
    void notify(ISubject* subject, IMessage& message) override;

    // Counts and observes the member; the proxy is recomputed in the next pump.
    void addMember(IParameter* member);
    void removeAll();
    int32 countMembers() const { return int32(members.size()); }
    IParameter* getProxy() const { return proxy.get(); }

    // IParamObserver: a change of the proxy sets the members.
    bool paramChanged(IParameter* parameter) override;
    void paramEdit(IParameter*, bool) override {}

private:
    int32 mode;
    SharedPtr<IParameter> proxy;
    std::vector<SharedPtr<IParameter>> members;

    void observe(IParameter* member);
    void postSync();
    void proxyFromMembers();
    void membersFromProxy();
};

} // namespace Zyk
