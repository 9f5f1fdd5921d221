// ParameterRef: an object that stands for a parameter, holding the IParameter interface of the
// object it was given (one reference), or nothing when that object has none. Lists and menus
// keep parameters this way among other objects. Main thread.
#pragma once

#include "framework/core/objects/object.h"
#include "platform/base/iparameter.h"
#include "platform/base/sharedptr.h"

namespace Zyk
{

class ParameterRef : public Object
{
public:
    explicit ParameterRef(IUnknown* object = nullptr) { assign(object); }
    ParameterRef(const ParameterRef& other) : Object(other), parameter(other.parameter) {}

    // Queries object for IParameter; null (or an object without one) leaves the reference empty.
    void assign(IUnknown* object);
    // No reference for the caller; null when empty.
    IParameter* getParameter() const { return parameter.get(); }

    Object* clone() const override { return new ParameterRef(*this); }

private:
    SharedPtr<IParameter> parameter;
};

} // namespace Zyk
