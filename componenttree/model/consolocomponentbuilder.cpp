/*
 * Builds live component trees from a component model and makes the parameters that definitions
 * describe. build() lends the run a default class and a fresh record of stale names, then passes
 * the target and the embedded handler to buildFromTemplate; the handler's methods make a node,
 * give it class data, hang it below its parent and have it add parameters. createParameter is
 * static and shares only the stale names with a build on its thread. Objects pass between these
 * steps as counted references, so adopt, detach and the plain SharedPtr constructor are not
 * interchangeable here.
 */
#include "componenttree/model/consolocomponentbuilder.h"

#include "componenttree/model/componentclassregistry.h"
#include "componenttree/model/consolocomponent.h"
#include "componenttree/model/modeltext.h"
#include "framework/components/colorparam.h"
#include "framework/components/floatparam.h"
#include "framework/components/intparam.h"
#include "framework/components/listparam.h"
#include "framework/components/paramcurve.h"
#include "framework/components/stringparam.h"
#include "framework/core/formatters/formatter.h"
#include "framework/core/objects/debug.h"
#include "platform/base/iparamtypes.h"
#include "platform/base/truncate.h"
#include "platform/zyktext/variant.h"

#include <cmath>
#include <limits>
#include <string>
#include <type_traits>
#include <unordered_set>
#include <utility>

namespace Vantorin::QX
{

using namespace Zyk;

ZYK_DEFINE_CLASS(ConsoloComponentBuilder, ComponentBuilder)

namespace
{

void appendEntries(IListParam& list, const StringListDefinition& strings)
{
    // Entries take the order of the element's children. Children of another kind are passed over
    // and take up no entry, and the cast below relies on that kind test.
    for (const auto& child : strings.getChildren())
        if (child->getKind() == ModelElement::kString)
            list.appendString(fromUtf8(static_cast<const StringDefinition&>(*child).getText()), -1);
}

SharedPtr<IParameter> parameterOf(SharedPtr<Object> object)
{
    void* parameter = nullptr;
    // The query hands out a reference of its own, which the result adopts; the one held by the
    // object argument is dropped on return. An object that does not answer IParameter is let go
    // and gives null.
    if (!object || object->queryInterface(IParameter::iid, &parameter) != kResultOk)
        return nullptr;
    return SharedPtr<IParameter>::adopt(static_cast<IParameter*>(parameter));
}

// The formatter and curve names the build under way found no class for. A mixer's model names
// a stale one for hundreds of parameters: it is told once a build, not once a parameter, so the
// kept warnings are not all the same one, and it is not looked up again. Null outside a build
// (and on other threads, which keep telling each).
struct StaleNames
{
    std::unordered_set<std::string> formatters;
    std::unordered_set<std::string> curves;
};
// Points at a local of the innermost build() on this thread, so build() has to put the outer value
// back before it returns.
thread_local StaleNames* staleNames = nullptr;

// True the first time in a build (and every time outside one) that the name is found stale.
bool firstTold(std::unordered_set<std::string> StaleNames::*kind, const std::string& name)
{
    return !staleNames || (staleNames->*kind).insert(name).second;
}

// Looks only; firstTold is what records a name. A giver therefore asks here before the lookup and
// calls firstTold after one that failed.
bool knownStale(std::unordered_set<std::string> StaleNames::*kind, const std::string& name)
{
    return staleNames && (staleNames->*kind).count(name) > 0;
}

void giveFormatter(IParameter& parameter, const RangeRecord& range)
{
    SharedPtr<IFormatter> formatter;
    // A name already found stale skips the lookup and leaves the pointer null. It then takes the
    // same branch as a fresh failure, where firstTold answers false and keeps the warning back.
    if (!knownStale(&StaleNames::formatters, range.units))
        formatter = SharedPtr<IFormatter>::adopt(FormatterRegistrar::createFormatter(range.units.c_str()));
    if (!formatter)
    {
        if (firstTold(&StaleNames::formatters, range.units))
            debugWarning("Formatter not found: %s\n", range.units.c_str());
    }
    else if (UnknownPtr<IFormatterRange> withRange{formatter.get()})
        withRange->setRange(Variant(range.min), Variant(range.max));
    // Also reached with null, when the name found no formatter.
    parameter.setFormatter(formatter.get());
}

void giveCurve(IParameter& parameter, const RangeRecord& range)
{
    SharedPtr<IParamCurve> curve;
    if (!knownStale(&StaleNames::curves, range.curve))
        curve = SharedPtr<IParamCurve>::adopt(ParamCurveFactory::instance().createCurve(range.curve.c_str()));
    // Only an InterpolatorCurve takes the range, with mid as its third value; a curve of another
    // class is handed over as the factory made it.
    if (!curve)
    {
        if (firstTold(&StaleNames::curves, range.curve))
            debugWarning("Curve not found: %s\n", range.curve.c_str());
    }
    else if (auto* interpolated = unknown_cast<InterpolatorCurve>(curve.get()))
        interpolated->setRange(float(range.min), float(range.max), float(range.mid));
    parameter.setCurve(curve.get());
}

// Sets each state both on and off, so a parameter class of its own loses a state that its
// definition does not ask for. Private is the inverted one: flags "storable private" give
// kStorable on and kRemote off. The bipolar state is left to setUp, which parameters of their own
// class do not pass through.
void setModelStates(IParameter& parameter, uint32 flags)
{
    parameter.setState(ConsoloComponent::kRemote, (flags & kParamPrivate) == 0);
    parameter.setState(ConsoloComponent::kStorable, (flags & kParamStorable) != 0);
    parameter.setState(ConsoloComponent::kLinkable, (flags & kParamLinkable) != 0);
    parameter.setState(ConsoloComponent::kMutable, (flags & kParamMutable) != 0);
    parameter.setState(ConsoloComponent::kReadOnly, (flags & kParamReadOnly) != 0);
}

// A parameter of a standard class as the builder makes it. Until it is set up and handed over
// nobody can observe it, so the "changed" notices its setup would queue (a message each, all
// delivered to no one after the build) are left out; afterwards it signals as its class does.
// It copies as its class and answers to its class's name.
template <class Base>
class SetupParam final : public Base
{
public:
    using Base::Base;

    void endSetup() { settingUp = false; }

    // A notice that comes during setup is dropped, not kept for later: endSetup() sends nothing to
    // make up for it.
    void signalChanged() override
    {
        if (!settingUp)
            Base::signalChanged();
    }

private:
    bool settingUp = true;
};

// Default, value, steps, formatter, curve and the bipolar state of a standard parameter.
void setUp(IParameter& parameter, int32 type, const RangeRecord& range, uint32 flags)
{
    // The range's default is a number, so a string parameter keeps the default and value it was
    // constructed with.
    if (type != kParamString)
    {
        parameter.setDefault(Variant(range.def));
        parameter.setValue(Variant(range.def), false);
        // A count of zero or less means that no steps were asked for and leaves the class's own
        // step count.
        if (range.steps > 0)
            parameter.setStepCount(range.steps);
    }
    // For a list, units names the string list that createParameter looks up, not a formatter.
    // Without the type test, such a name would be looked up as a formatter and could be reported
    // as stale.
    if (!range.units.empty() && type != kParamList)
        giveFormatter(parameter, range);
    if (!range.curve.empty())
        giveCurve(parameter, range);
    parameter.setState(ConsoloComponent::kBipolar, (flags & kParamBipolar) != 0);
}

// Makes the object, fills it and ends its silence in that order. List entries go in before setUp
// applies the default, so with a default of 2 and three entries the third entry is already there
// when the value is set.
template <class Base, class... Arguments>
SharedPtr<IParameter> makeStandard(int32 type, const RangeRecord& range, uint32 flags,
                                   const StringListDefinition* strings, Arguments&&... arguments)
{
    auto made = makeShared<SetupParam<Base>>(std::forward<Arguments>(arguments)...);
    if constexpr (std::is_base_of_v<IListParam, Base>)
        if (strings)
            appendEntries(*made, *strings);
    setUp(*made, type, range, flags);
    made->endSetup();
    // Takes a second reference through the interface; made drops the first on return, which leaves
    // the caller's as the only one.
    return SharedPtr<IParameter>(static_cast<IParameter*>(made.get()));
}

SharedPtr<IParameter> createStandard(int32 type, const RangeRecord& range, const CString& name,
                                     const StringListDefinition* strings, uint32 flags)
{
    switch (type)
    {
    case kParamInt:
        // A definition of type int floors the limits it gives itself, but limits from a named
        // range arrive here as they were read, so they are made whole at this point.
        return makeStandard<IntParam>(type, range, flags, strings, truncateToInt32(range.min),
                                      truncateToInt32(range.max), name);
    case kParamList:
        return makeStandard<ListParam>(type, range, flags, strings, name);
    case kParamFloat:
        return makeStandard<FloatParam>(type, range, flags, strings, range.min, range.max, name);
    case kParamString:
        return makeStandard<StringParam>(type, range, flags, strings, name);
    case kParamColor:
        return makeStandard<ColorParam>(type, range, flags, strings, name);
    default:
        // Takes the two type keywords without a case above, toggle and alias. Toggle is also what
        // an unknown type text reads as.
        return makeStandard<Parameter>(type, range, flags, strings, name);
    }
}

} // namespace

ConsoloComponentBuilder::ConsoloComponentBuilder() = default;

// The handler is left out on purpose: its member initializer binds the copy's handler to the copy.
// Taking over the other's would make its calls work on the other builder's default class and
// settings.
ConsoloComponentBuilder::ConsoloComponentBuilder(const ConsoloComponentBuilder& other)
    : ComponentBuilder(other), resolveClasses(other.resolveClasses), defaultClass(other.defaultClass)
{
}

ConsoloComponentBuilder::~ConsoloComponentBuilder() = default;

tresult ConsoloComponentBuilder::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_PART(IComponentBuildHandler, &handler, iid, object)
    ZYK_QUERY_PART(IUnknown, static_cast<IComponentBuildHandler*>(&handler), iid, object)
    return Object::queryInterface(iid, object);
}

// Both pieces of state are swapped in and put back rather than cleared, so a build started from
// within another finds its own default class and stale names, and the outer one carries on with
// what it had.
bool ConsoloComponentBuilder::build(ConsoloComponent& target, const CString& templateId,
                                    const MetaClass& classOfDefault)
{
    const MetaClass* previous = std::exchange(defaultClass, &classOfDefault);
    StaleNames names;
    StaleNames* outerNames = std::exchange(staleNames, &names);
    const bool built = buildFromTemplate(static_cast<IComponent*>(&target), templateId, &handler);
    // names ends with this call, so the thread's pointer must leave it before the return, whatever
    // the build's result.
    staleNames = outerNames;
    defaultClass = previous;
    return built;
}

SharedPtr<ConsoloComponent> ConsoloComponentBuilder::makeDefault() const
{
    // The default class is lent for the length of build(), so a builder that is not building has
    // none to make a node from.
    if (!defaultClass)
        return nullptr;
    auto made = SharedPtr<Object>::adopt(defaultClass->createObject());
    // The kind test guards the cast below: a class whose objects are not ConsoloComponents gives
    // null, and the object just made is released.
    if (!made || !made->isKindOf(ConsoloComponent::kClass))
        return nullptr;
    return SharedPtr<ConsoloComponent>(static_cast<ConsoloComponent*>(made.get()));
}

// Resolves the range first, since the list entries, limits and default depend on it. A class name
// that yields no parameter falls through to the standard class for the type, so a stale name still
// gives a usable parameter.
IParameter* ConsoloComponentBuilder::createParameter(const ParamDefinition& definition,
                                                     const ComponentModel& model)
{
    const int32 type = definition.getType();
    RangeRecord range;
    definition.getRange(range, model);
    // Null for other types, and for a list whose units match no string list; the list then stays
    // without entries from the model.
    const StringListDefinition* strings = type == kParamList ? model.findStringList(range.units) : nullptr;
    // The definition's own: every parameter made from it shares the text.
    const CString& name = definition.getIdText();

    SharedPtr<IParameter> parameter;
    if (!definition.getClassName().empty())
        parameter = parameterOf(SharedPtr<Object>::adopt(
            Parameter::createByClassName(CString(definition.getClassName().c_str()))));
    if (parameter)
    {
        // A parameter class of its own keeps its range, curve and formatter; it gets the list
        // entries and the default only.
        parameter->setName(name);
        // Only an empty list is filled. A class that brings entries of its own keeps them, and its
        // default with them, since the model's default counts positions in the model's list.
        UnknownPtr<IListParam> list{parameter.get()};
        if (type == kParamList && strings && list && list->isEmpty())
        {
            appendEntries(*list.get(), *strings);
            parameter->setDefault(Variant(range.def));
            parameter->setValue(Variant(range.def), false);
        }
    }
    else
    {
        parameter = createStandard(type, range, name, strings, definition.getFlags());
        if (!parameter)
            return nullptr;
    }
    setModelStates(*parameter, definition.getFlags());
    return parameter.detach();
}

ConsoloComponentBuilder::Handler::Handler(ConsoloComponentBuilder& owner)
    : EmbeddedPart(static_cast<IObject&>(owner)), owner(owner)
{
}

// Gives the caller one reference to a named node, or null when there is no default class to fall
// back on. With class resolution off, the class name is not even looked up.
IUnknown* ConsoloComponentBuilder::Handler::createComponent(IUnknown* parent,
                                                            const ComponentDefinition& definition,
                                                            const String& name, const String& title,
                                                            const String& group, ComponentModel&)
{
    SharedPtr<ConsoloComponent> component;
    const std::string& className = definition.getClassName();
    if (className.empty() || !owner.resolveClasses)
        component = owner.makeDefault();
    else
    {
        auto made = SharedPtr<Object>::adopt(ComponentClassRegistry::instance().createComponent(
            CString(className.c_str()), unknown_cast<ConsoloComponent>(parent), 0));
        // An object of another kind counts as not found, so it is released and the default class
        // takes its place.
        if (made && made->isKindOf(ConsoloComponent::kClass))
            component = SharedPtr<ConsoloComponent>(static_cast<ConsoloComponent*>(made.get()));
        else
        {
            debugWarning("QX Component class not found: %s\n", className.c_str());
            component = owner.makeDefault();
        }
    }
    if (!component)
        return nullptr;
    component->setName(name);
    component->setTitle(title);
    component->setGroup(group);
    // The cast to IComponent settles which of the node's bases supplies the IUnknown pointer.
    return static_cast<IComponent*>(component.detach());
}

void ConsoloComponentBuilder::Handler::setClassData(IUnknown* component, const Attributes& classData)
{
    if (!owner.resolveClasses)
        return;
    if (auto* node = unknown_cast<ConsoloComponent>(component))
        node->setClassData(classData);
}

// The caller's own reference is untouched either way. A child that arrives with a count of 1 goes
// to 2 in held; on success the parent owns that second one, and on refusal held releases it and
// the count is 1 again.
bool ConsoloComponentBuilder::Handler::addChild(IUnknown* parent, IUnknown* component)
{
    auto* parentNode = unknown_cast<Component>(parent);
    auto* child = unknown_cast<Component>(component);
    if (!parentNode || !child)
        return false;
    SharedPtr<Component> held(child);
    if (!parentNode->addChild(held.get()))
        return false;
    held.detach(); // the parent took over this reference
    return true;
}

bool ConsoloComponentBuilder::Handler::addParameter(IUnknown* component, const ParamDefinition& definition,
                                                    ComponentModel& model)
{
    auto* node = unknown_cast<ConsoloComponent>(component);
    // The node makes the parameter itself through its virtual addParameter, so a node class can
    // change how that is done. A component that is not a ConsoloComponent gives false.
    return node && node->addParameter(definition, model);
}

} // namespace Vantorin::QX
