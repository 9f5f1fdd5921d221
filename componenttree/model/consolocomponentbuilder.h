// ConsoloComponentBuilder: the library's builder, its own build handler. It makes each component
// of the model from the class its "classname" registers (ComponentClassRegistry), or from the
// build's default class, and each parameter from its definition: class by type (or the
// definition's own parameter class), range, default, step count, formatter ("units") and curve
// ("curve") by name, string list entries and state flags. A name that finds nothing is told on
// the debug output and replaced by the default, so a model with a stale name still builds.
//
// Kept for the life of its module with its model loaded; used on the main thread.
#pragma once

#include "componenttree/model/componentbuilder.h"
#include "platform/base/refcounted.h"

namespace Zyk
{
struct IParameter;
}

namespace Vantorin::QX
{

class ConsoloComponent;

class ConsoloComponentBuilder : public ComponentBuilder
{
    ZYK_DECLARE_CLASS(ConsoloComponentBuilder, ComponentBuilder)

    ConsoloComponentBuilder();
    ConsoloComponentBuilder(const ConsoloComponentBuilder& other);
    ~ConsoloComponentBuilder() override;

    Object* clone() const override { return new ConsoloComponentBuilder(*this); }
    // Answers IUnknown's own ID with the build handler part; everything else goes to Object.
    Zyk::tresult queryInterface(const Zyk::UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(Zyk::Object)

    // Builds the template into target; components without a class of their own are made of
    // defaultClass, whose objects must be ConsoloComponents.
    bool build(ConsoloComponent& target, const Zyk::CString& templateId, const Zyk::MetaClass& defaultClass);

    // When off, component class names and class data are ignored (a server tree of plain nodes).
    void setResolveClasses(bool state) { resolveClasses = state; }
    bool getResolveClasses() const { return resolveClasses; }

    // A new parameter (one reference for the caller) for the definition; null when its class
    // makes none.
    static Zyk::IParameter* createParameter(const ParamDefinition& definition, const ComponentModel& model);

private:
    class Handler : public Zyk::EmbeddedPart<IComponentBuildHandler>
    {
    public:
        explicit Handler(ConsoloComponentBuilder& owner);
        Zyk::IUnknown* createComponent(Zyk::IUnknown* parent, const ComponentDefinition& definition,
                                       const Zyk::String& name, const Zyk::String& title,
                                       const Zyk::String& group, ComponentModel& model) override;
        void setClassData(Zyk::IUnknown* component, const Zyk::Attributes& classData) override;
        bool addChild(Zyk::IUnknown* parent, Zyk::IUnknown* component) override;
        bool addParameter(Zyk::IUnknown* component, const ParamDefinition& definition,
                          ComponentModel& model) override;
        void componentScope(const ComponentDefinition&, bool) override {}
        void loopScope(const ForeachElement&, bool) override {}

    private:
        ConsoloComponentBuilder& owner;
    };

    Handler handler{*this};
    bool resolveClasses = true;
    const Zyk::MetaClass* defaultClass = nullptr;

    Zyk::SharedPtr<ConsoloComponent> makeDefault() const;
};

} // namespace Vantorin::QX
