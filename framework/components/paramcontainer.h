// ParamContainer: the object form of a parameter list, embedded in every Component. It builds
// the framework's own parameter classes directly, answers IController from the list, saves and
// restores its storable parameters into attributes and lets scripts build parameter sets
// ("addParam", "addFloat", ...). Main thread only.
#pragma once

#include "framework/components/paramlist.h"
#include "framework/core/objects/metaclass.h"
#include "platform/base/icontroller.h"

namespace Zyk
{

class Attributes;

class ParamContainer : public Object, public ParamList, public IController
{
    ZYK_DECLARE_CLASS(ParamContainer, Object)

    ParamContainer() = default;

    tresult queryInterface(const UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(Object)

    // The framework's own classes are built here; other UIDs go to the class factory.
    IParameter* createParameter(const UIDBytes& classID) override;

    // Storable parameters by name (as the attribute list makes names valid); loading tells each
    // restored parameter's controller. Both return true.
    bool save(const Storage& storage) const override;
    bool load(const Storage& storage) override;
    // One parameter from a list, under its name (made valid as the list makes names): false
    // when the list holds no value there; else the value is set (bounded, the controller told
    // when update is set) and the answer is true.
    static bool loadParam(const Attributes& list, IParameter& parameter, bool update);
    // Writes the parameter's value under its name; a text is stored as a copy.
    static void saveParam(Attributes& list, const IParameter& parameter);

    // "add", "addParam", "addFloat", ..., "remove", "lookup".
    bool invokeMethod(Variant& result, IMessage& call) override;

    // IController
    int32 countParameters() override { return count(); }
    IParameter* getParameterAt(int32 index) override { return at(index); }
    IParameter* findParameter(const CString& name) override { return lookup(name); }
    IUnknown* getObject(const CString&) override { return nullptr; }
    IParameter* getParameterByTag(int32 tag) override { return findParameterByTag(tag); }

    // Tag of the parameters that scripts add by name: the count before the addition plus this.
    static constexpr int32 kScriptTagBase = 101;

private:
    IParameter* invokeAdd(IMessage& call, bool& handled);
};

} // namespace Zyk
