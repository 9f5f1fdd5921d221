// ComponentBuilder: turns a template of a component model into a tree of components below a
// target. It adds the template's parameters, creates a child for every "qx:Component"
// definition, repeats definitions for every step of a "qx:foreach" and for every parameter a
// "qx:foreachparam" selects, substitutes the loop variables into names and titles and hands
// each component its class data (a JSON "qx:Data" block). Every creation goes through a build
// handler (IComponentBuildHandler), so the builder knows no component or parameter classes.
//
// A model is data, and a build is bounded: a loop longer than kMaxLoopIterations, a build that
// would pass kMaxComponents or kMaxParameters, and a template that its own components name
// again (directly or through other templates) are refused with a warning. A refused loop or
// limit stops the whole build, which then fails; what was built before stays. A refused
// template builds the component that named it without that template's content.
//
// The builder owns its model (shared with its copies) and is used on the main thread, one
// build at a time.
#pragma once

#include "componenttree/model/componentmodel.h"
#include "framework/core/objects/metaclass.h"
#include "platform/base/sharedptr.h"
#include "platform/zyktext/cstring.h"

#include <unordered_map>

namespace Zyk
{
class Attributes;
class String;
} // namespace Zyk

namespace Vantorin::QX
{

struct IComponentBuildHandler : Zyk::IUnknown
{
    // A new component (one reference for the caller) for the definition below parent, named
    // and titled; null when none could be made.
    virtual Zyk::IUnknown* createComponent(Zyk::IUnknown* parent, const ComponentDefinition& definition,
                                           const Zyk::String& name, const Zyk::String& title,
                                           const Zyk::String& group, ComponentModel& model) = 0;
    // The class data is the builder's, shared by every component of the same "qx:Data" block.
    virtual void setClassData(Zyk::IUnknown* component, const Zyk::Attributes& classData) = 0;
    // Puts the component into the parent's children (the parent takes a reference of its own);
    // false when the parent refuses it.
    virtual bool addChild(Zyk::IUnknown* parent, Zyk::IUnknown* component) = 0;
    // False when no parameter was added.
    virtual bool addParameter(Zyk::IUnknown* component, const ParamDefinition& definition,
                              ComponentModel& model) = 0;
    // begin true before a component's template and own children are built, false after.
    virtual void componentScope(const ComponentDefinition& definition, bool begin) = 0;
    // begin true before a loop's first step, false after its last.
    virtual void loopScope(const ForeachElement& loop, bool begin) = 0;

    // {4E1C2B0A-7D3F-4F0E-9B52-6A1D8C3E5F21}
    ZYK_DECLARE_IID(0x4E1C2B0A, 0x7D3F, 0x4F0E, 0x9B, 0x52, 0x6A, 0x1D, 0x8C, 0x3E, 0x5F, 0x21)
};

class ComponentBuilder : public Zyk::Object
{
    ZYK_DECLARE_CLASS(ComponentBuilder, Zyk::Object)

    // Steps of one counted loop.
    static constexpr Zyk::int64 kMaxLoopIterations = 65536;
    // Components and parameters that one build may create; a whole mixer has about 1,500
    // components and 40,000 parameters.
    static constexpr int32 kMaxComponents = 100000;
    static constexpr int32 kMaxParameters = 1000000;

    // The bounds of one build; the constants above unless a caller sets smaller ones.
    struct Limits
    {
        Zyk::int64 loopIterations = kMaxLoopIterations;
        int32 components = kMaxComponents;
        int32 parameters = kMaxParameters;
    };

    ComponentBuilder();
    // Shares the model; copies the rest.
    ComponentBuilder(const ComponentBuilder& other);
    ~ComponentBuilder() override;

    Object* clone() const override { return new ComponentBuilder(*this); }

    ComponentModel& getModel() const { return *model; }

    // Builds the template's chain, base first, into target. False (with a warning) when the
    // template does not exist or a limit stopped the build.
    bool buildFromTemplate(Zyk::IUnknown* target, const Zyk::CString& templateId,
                           IComponentBuildHandler* handler);

    void setLimits(const Limits& newLimits) { limits = newLimits; }
    const Limits& getLimits() const { return limits; }

    // The components and parameters created by the last build.
    int32 countBuiltComponents() const { return builtComponents; }
    int32 countBuiltParameters() const { return builtParameters; }

protected:
    // The loop variable (name, value) pairs in force, innermost last.
    using Variables = std::vector<std::pair<std::string, std::string>>;

    // text with every variable replaced by its value, innermost first.
    std::string substitute(const std::string& text) const;

private:
    Zyk::SharedPtr<ComponentModel> model;
    IComponentBuildHandler* handler = nullptr;
    const ModelElement* currentTemplate = nullptr;
    Variables variables;
    Limits limits;
    // The templates whose content is being built, outermost first.
    std::vector<const ModelElement*> activeTemplates;
    // Each "qx:Data" block parsed once per build: a mixer's hundreds of channels share a few.
    std::unordered_map<const DataDefinition*, Zyk::SharedPtr<Zyk::Attributes>> parsedClassData;
    int32 builtComponents = 0;
    int32 builtParameters = 0;
    Zyk::int64 loopSteps = 0;
    bool stopped = false;

    bool buildTemplate(Zyk::IUnknown* target, const ModelElement& templateElement);
    bool buildChildren(Zyk::IUnknown* parent, const ModelElement& element);
    bool buildComponent(Zyk::IUnknown* parent, const ComponentDefinition& definition);
    bool buildTemplateChildren(Zyk::IUnknown* component, const std::string& templateName);
    Zyk::SharedPtr<Zyk::IUnknown> createComponent(Zyk::IUnknown* parent,
                                                  const ComponentDefinition& definition);
    bool addParameters(Zyk::IUnknown* component, const std::vector<const ParamDefinition*>& parameters);
    void giveClassData(Zyk::IUnknown* component, const ComponentDefinition& definition);
    bool buildLoop(Zyk::IUnknown* parent, const ForeachElement& loop);
    bool buildParamLoop(Zyk::IUnknown* parent, const ForeachParamElement& loop);
    const ComponentDefinition* findDefinitionByPath(const std::string& path) const;
    const ComponentDefinition* findDefinition(const ModelElement& element, const std::string& name,
                                              std::vector<const ModelElement*>& searched) const;
    // Stops the build with a warning; false.
    bool stop();
};

} // namespace Vantorin::QX
