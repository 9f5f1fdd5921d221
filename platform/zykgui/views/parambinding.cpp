#include "platform/zykgui/views/parambinding.h"

#include "platform/base/icontroller.h"
#include "platform/base/iparameter.h"
#include "platform/base/zykassert.h"
#include "platform/zyksystem/imainloop.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/cstring.h"
#include "platform/zyktext/string.h"
#include "platform/zyktext/variant.h"

#include <utility>

namespace Zyk
{

ParamBinding::~ParamBinding()
{
    unbind();
}

bool ParamBinding::bind(IController* controller, const CString& name)
{
    bind(controller ? controller->findParameter(name) : nullptr);
    return parameter.get() != nullptr;
}

void ParamBinding::bind(IParameter* newParameter)
{
    ZYK_ASSERT(GetMainLoop().isMainThread());
    if (newParameter == parameter.get())
        return;
    // The old parameter stays counted until this observer is off its list.
    SharedPtr<IParameter> old = std::move(parameter);
    if (old)
        ISubject::removeObserver(old.get(), this);
    parameter = SharedPtr<IParameter>(newParameter);
    if (parameter)
        ISubject::addObserver(parameter.get(), this);
}

void ParamBinding::getValue(Variant& value) const
{
    if (parameter)
        parameter->getValue(value);
    else
        value = Variant();
}

float ParamBinding::getNormalized() const
{
    return parameter ? parameter->getNormalized() : 0.f;
}

void ParamBinding::getText(String& text) const
{
    if (parameter)
        parameter->getString(text);
    else
        text = String();
}

void ParamBinding::notify(ISubject*, IMessage& message)
{
    ZYK_ASSERT(GetMainLoop().isMainThread());
    if (!parameter)
        return;
    // The listener may unbind or destroy this binding: the parameter, whose signal is still
    // being delivered, stays alive until the call returns, and nothing here is touched after.
    SharedPtr<IParameter> keepAlive = parameter;
    if (message.getID() == "changed")
        listener.paramChanged(*this);
    else if (message.getID() == "requestFocus")
        listener.paramFocusRequested(*this);
}

} // namespace Zyk
