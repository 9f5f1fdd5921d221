/*
 * Walks the element tree of a component model and drives a build handler, which makes the actual
 * components and parameters. buildFromTemplate resets the per-build counters and runs
 * buildTemplate for each element of the template's chain; from there buildChildren dispatches to
 * components and loops, which call back into buildChildren for their own content. Loop variables,
 * the stack of active templates and the counters are shared state that each level pushes and pops
 * around its descent. In the build methods a false result means that a limit stopped the build,
 * and it unwinds every level; a single component that cannot be made is skipped and the build goes
 * on.
 */
#include "componenttree/model/componentbuilder.h"

#include "componenttree/model/modeltext.h"
#include "framework/core/archives/attributes.h"
#include "framework/core/archives/jsonarchive.h"
#include "framework/core/containers/memorystream.h"
#include "framework/core/objects/debug.h"
#include "platform/zyktext/string.h"

#include <algorithm>

namespace Vantorin::QX
{

using namespace Zyk;

ZYK_DEFINE_CLASS(ComponentBuilder, Object)

namespace
{

// Loop steps of one build, all loops together: nested loops multiply, so each loop's own bound
// does not bound the build.
constexpr int64 kMaxLoopStepsPerBuild = 4 * 1024 * 1024;
// A substituted name or path: loop values may themselves hold variable names, so repeated
// substitution could grow a 63-byte id without bound.
constexpr size_t kMaxSubstitutedBytes = 1024;

// The search resumes behind the inserted value, so a value that contains its own name is not
// expanded again: name "n" with value "nn" turns "n-n" into "nn-nn". The length is checked only
// after a replacement, so a long text without the name passes uncut.
void replaceAll(std::string& text, const std::string& name, const std::string& value)
{
    // An empty name matches at every position; with an empty value as well, the loop would never
    // advance.
    if (name.empty())
        return;
    size_t position = text.find(name);
    while (position != std::string::npos)
    {
        text.replace(position, name.size(), value);
        if (text.size() > kMaxSubstitutedBytes)
        {
            text = ModelElement::cut(text, int32(kMaxSubstitutedBytes));
            return;
        }
        position = text.find(name, position + value.size());
    }
}

// Guards the cast to TemplateDefinition in buildTemplate: only these two kinds are read for a
// parameter list.
bool isTemplateKind(const ModelElement& element)
{
    return element.getKind() == ModelElement::kTemplate || element.getKind() == ModelElement::kComponent;
}

} // namespace

ComponentBuilder::ComponentBuilder() : model(makeShared<ComponentModel>()) {}

// The counters, the active templates and the parsed class data are not taken over; a copy starts
// with none.
ComponentBuilder::ComponentBuilder(const ComponentBuilder& other)
    : Object(other), model(other.model), handler(other.handler), currentTemplate(other.currentTemplate),
      variables(other.variables), limits(other.limits)
{
}

ComponentBuilder::~ComponentBuilder() = default;

bool ComponentBuilder::buildFromTemplate(IUnknown* target, const CString& templateId,
                                         IComponentBuildHandler* buildHandler)
{
    std::vector<const ModelElement*> chain;
    // An unknown id returns before the counters are reset, so they still describe the build
    // before.
    model->getTemplateChain(templateId.str(), chain);
    if (chain.empty())
    {
        debugWarning("QX Component template not found: %s\n", templateId.str());
        return false;
    }
    // The handler is held only for the duration of the call; the previous one is put back at the
    // end, so a build started from inside a handler call leaves the outer build its own handler.
    IComponentBuildHandler* previousHandler = std::exchange(handler, buildHandler);
    builtComponents = 0;
    builtParameters = 0;
    loopSteps = 0;
    stopped = false;
    for (const ModelElement* element : chain)
        if (!buildTemplate(target, *element))
            break;
    // The model may be loaded again before the next build.
    parsedClassData.clear();
    handler = previousHandler;
    return !stopped;
}

// Innermost first lets an inner value refer to an outer variable. With outer a = "1" and inner b =
// "a2", the text "xb" becomes "xa2" and then "x12"; in the other order the "a" would stay.
std::string ComponentBuilder::substitute(const std::string& text) const
{
    std::string result = text;
    for (auto it = variables.rbegin(); it != variables.rend(); ++it)
        replaceAll(result, it->first, it->second);
    return result;
}

bool ComponentBuilder::buildTemplate(IUnknown* target, const ModelElement& templateElement)
{
    // Each chain element is the current template during its own turn, so the paths of its
    // parameter loops are looked up from that element. Templates named by components further down
    // do not change it.
    const ModelElement* previousTemplate = std::exchange(currentTemplate, &templateElement);
    activeTemplates.push_back(&templateElement);
    bool going = true;
    if (isTemplateKind(templateElement))
    {
        const std::string& listId = static_cast<const TemplateDefinition&>(templateElement).getParamList();
        if (!listId.empty())
        {
            std::vector<const ParamDefinition*> parameters;
            model->getParameters(listId, parameters);
            going = addParameters(target, parameters);
        }
    }
    // Parameters come before children, so the target already has the template's parameters when
    // its first child is created.
    if (going)
        going = buildChildren(target, templateElement);
    activeTemplates.pop_back();
    currentTemplate = previousTemplate;
    return going;
}

bool ComponentBuilder::buildChildren(IUnknown* parent, const ModelElement& element)
{
    for (const auto& child : element.getChildren())
    {
        bool going = true;
        switch (child->getKind())
        {
        case ModelElement::kComponent:
            going = buildComponent(parent, static_cast<const ComponentDefinition&>(*child));
            break;
        case ModelElement::kForeach:
            going = buildLoop(parent, static_cast<const ForeachElement&>(*child));
            break;
        case ModelElement::kForeachParam:
            going = buildParamLoop(parent, static_cast<const ForeachParamElement&>(*child));
            break;
        default:
            // Any other kind creates nothing itself; its children are built into the same parent.
            going = buildChildren(parent, *child);
            break;
        }
        if (!going)
            return false;
    }
    return true;
}

bool ComponentBuilder::buildComponent(IUnknown* parent, const ComponentDefinition& definition)
{
    SharedPtr<IUnknown> component = createComponent(parent, definition);
    // A null component has two meanings. The flag must be tested first: when it is set the whole
    // build ends, otherwise only this component and its content are left out.
    if (stopped)
        return false;
    if (!component)
        return true;
    if (definition.getTemplate().empty() && definition.countChildren() == 0)
        return true;
    // From here on there is no early return, so the handler gets the matching end call even when a
    // limit stops the build inside the scope.
    handler->componentScope(definition, true);
    bool going = true;
    // The named template's children are built before the definition's own.
    if (!definition.getTemplate().empty())
        going = buildTemplateChildren(component.get(), definition.getTemplate());
    if (going)
        going = buildChildren(component.get(), definition);
    handler->componentScope(definition, false);
    return going;
}

bool ComponentBuilder::buildTemplateChildren(IUnknown* component, const std::string& templateName)
{
    std::vector<const ModelElement*> chain;
    model->getTemplateChain(templateName, chain);
    if (chain.empty())
    {
        debugWarning("QX Component Template not found: %s\n", templateName.c_str());
        return true;
    }
    // The whole chain is checked before anything is built, so a refused template leaves no partial
    // content. If A holds a component that names B, and B one that names A, the active list is A,
    // B and the warning reads "A > B > A". Returning true lets the rest of the build continue.
    for (const ModelElement* element : chain)
    {
        auto active = std::find(activeTemplates.begin(), activeTemplates.end(), element);
        if (active == activeTemplates.end())
            continue;
        // The template would build itself again without end: refuse it, naming the way back.
        std::string cycle;
        for (auto it = active; it != activeTemplates.end(); ++it)
            cycle += (*it)->getId() + " > ";
        cycle += templateName;
        debugWarning("QX Component template cycle: %s\n", cycle.c_str());
        return true;
    }
    for (const ModelElement* element : chain)
    {
        activeTemplates.push_back(element);
        const bool going = buildChildren(component, *element);
        activeTemplates.pop_back();
        if (!going)
            return false;
    }
    return true;
}

SharedPtr<IUnknown> ComponentBuilder::createComponent(IUnknown* parent, const ComponentDefinition& definition)
{
    // Tested before the handler is called: with a limit of 3 the fourth component is refused and
    // never created.
    if (builtComponents >= limits.components)
    {
        debugWarning("QX Component build too large: qx:Component \"%s\" exceeds %d components\n",
                     definition.getId().c_str(), int(limits.components));
        stop();
        return nullptr;
    }
    std::string name = substitute(definition.getId());
    // Runs after the substitution, so slashes that come from loop values are replaced too: "a/b"
    // gives the name "a.b". The title keeps its slashes, and the group is passed on without
    // substitution.
    std::replace(name.begin(), name.end(), '/', '.');
    const String title = fromUtf8(substitute(definition.getName()));
    const String group = fromUtf8(definition.getGroup());
    // Adopting takes over the one reference the handler returns without adding another, so it is
    // released on every early return below.
    auto component = SharedPtr<IUnknown>::adopt(
        handler->createComponent(parent, definition, fromUtf8(name), title, group, *model));
    if (!component)
        return nullptr;
    builtComponents++;
    // The component joins its parent before it gets parameters and class data. One that the parent
    // refuses has already been counted, and its content is not built.
    if (!handler->addChild(parent, component.get()))
        return nullptr;
    std::vector<const ParamDefinition*> parameters;
    model->getComponentParameters(definition, parameters);
    if (!addParameters(component.get(), parameters))
        return nullptr;
    giveClassData(component.get(), definition);
    return component;
}

bool ComponentBuilder::addParameters(IUnknown* component,
                                     const std::vector<const ParamDefinition*>& parameters)
{
    for (const ParamDefinition* parameter : parameters)
    {
        if (builtParameters >= limits.parameters)
        {
            debugWarning("QX Component build too large: qx:Param \"%s\" exceeds %d parameters\n",
                         parameter->getId().c_str(), int(limits.parameters));
            return stop();
        }
        // Counted whatever the handler answers, so a parameter it does not add uses up the limit
        // as well.
        builtParameters++;
        handler->addParameter(component, *parameter, *model);
    }
    return true;
}

void ComponentBuilder::giveClassData(IUnknown* component, const ComponentDefinition& definition)
{
    const DataDefinition* block = nullptr;
    // A named block takes precedence: when the name finds nothing, the definition's own data child
    // is not used instead.
    if (!definition.getClassData().empty())
        block = model->findData(definition.getClassData());
    else if (const ModelElement* own = definition.findChildOfKind(ModelElement::kData))
        block = static_cast<const DataDefinition*>(own);
    if (!block || !block->isJson())
        return;
    // A copy of the reference: a build the handler starts may clear the map.
    SharedPtr<Attributes> classData = parsedClassData[block];
    if (!classData)
    {
        auto stream = makeShared<MemoryStream>();
        stream->write(block->getText().data(), int32(block->getText().size()));
        // Writing leaves the position at the end; the archive has to read from the start.
        stream->seek(0, IStream::kSeekSet);
        classData = makeShared<Attributes>();
        JsonArchive archive(*stream, nullptr, CString());
        if (!archive.loadAttributes(CString(), *classData))
            debugWarning("Failed to parse JSON data \"%s\" from QX XML!\n", block->getId().c_str());
        // Stored even when parsing failed, so a broken block is parsed and warned about once, not
        // for every component that uses it.
        parsedClassData[block] = classData;
    }
    if (!classData->isEmpty())
        handler->setClassData(component, *classData);
}

bool ComponentBuilder::buildLoop(IUnknown* parent, const ForeachElement& loop)
{
    // Computed in 64 bits because a range over all 32-bit values has 4,294,967,296 steps. From 1
    // to 8 gives 8; from 5 to 4 gives 0, and the loop then builds nothing but still reports its
    // scope.
    const int64 steps = int64(loop.getMax()) - int64(loop.getMin()) + 1;
    if (steps > limits.loopIterations)
    {
        debugWarning("QX Component loop too long: qx:foreach \"%s\" from %d to %d exceeds %lld iterations\n",
                     loop.getId().c_str(), int(loop.getMin()), int(loop.getMax()),
                     static_cast<long long>(limits.loopIterations));
        return stop();
    }
    handler->loopScope(loop, true);
    // An index, not a reference: nested loops append to the same vector and may move its storage.
    const size_t slot = variables.size();
    variables.emplace_back(loop.getId(), std::string());
    bool going = true;
    // The 64-bit counter can pass a maximum of 2,147,483,647 and so end the loop.
    for (int64 i = loop.getMin(); going && i <= loop.getMax(); ++i)
    {
        // Steps of nested loops add up over the build. An outer loop of 64 steps around an inner
        // one of 65,536 makes 4,194,304 inner steps plus the outer ones, which exceeds the bound
        // although each loop is within its own.
        if (++loopSteps > kMaxLoopStepsPerBuild)
        {
            debugWarning(
                "QX Component build too long: qx:foreach \"%s\" exceeds %lld loop steps in one build\n",
                loop.getId().c_str(), static_cast<long long>(kMaxLoopStepsPerBuild));
            going = stop();
            break;
        }
        variables[slot].second = std::to_string(i);
        going = buildChildren(parent, loop);
    }
    // Drops this loop's variable on the stopped path too, so no name stays in force for what is
    // built later.
    variables.resize(slot);
    handler->loopScope(loop, false);
    return going;
}

bool ComponentBuilder::buildParamLoop(IUnknown* parent, const ForeachParamElement& loop)
{
    // The path may hold variables of enclosing loops. When it leads to no definition the loop
    // builds nothing, without a warning, and the build goes on.
    const ComponentDefinition* definition = findDefinitionByPath(substitute(loop.getComponent()));
    if (!definition)
        return true;
    std::vector<const ParamDefinition*> parameters;
    model->getComponentParameters(*definition, parameters);
    const size_t slot = variables.size();
    variables.emplace_back(loop.getId(), std::string());
    // The second variable lies further in than the first, so substitute replaces it first.
    variables.emplace_back(loop.getName(), std::string());
    bool going = true;
    for (const ParamDefinition* parameter : parameters)
    {
        // Flags of 0 select every parameter; otherwise one common bit is enough. Loop flags 6
        // select a parameter with flags 2 and skip one with flags 1. Skipped parameters do not
        // count as steps.
        if (loop.getFlags() != 0 && (parameter->getFlags() & loop.getFlags()) == 0)
            continue;
        if (++loopSteps > kMaxLoopStepsPerBuild)
        {
            debugWarning(
                "QX Component build too long: qx:foreachparam \"%s\" exceeds %lld loop steps in one build\n",
                loop.getId().c_str(), static_cast<long long>(kMaxLoopStepsPerBuild));
            going = stop();
            break;
        }
        variables[slot].second = parameter->getId();
        variables[slot + 1].second = parameter->getName();
        going = buildChildren(parent, loop);
        if (!going)
            break;
    }
    variables.resize(slot);
    return going;
}

// Each part is searched at any depth below the definition found for the part before. For "a/b",
// "a" is looked up below the current template and "b" below "a". One missing part makes the whole
// path fail.
const ComponentDefinition* ComponentBuilder::findDefinitionByPath(const std::string& path) const
{
    if (!currentTemplate)
        return nullptr;
    const ModelElement* current = currentTemplate;
    const ComponentDefinition* found = nullptr;
    size_t begin = 0;
    for (;;)
    {
        const size_t slash = path.find('/', begin);
        const std::string part =
            path.substr(begin, slash == std::string::npos ? std::string::npos : slash - begin);
        // New for each part, because a template already searched for one name may hold the next.
        std::vector<const ModelElement*> searched;
        found = findDefinition(*current, part, searched);
        if (!found)
            return nullptr;
        if (slash == std::string::npos)
            return found;
        current = found;
        begin = slash + 1;
    }
}

// Depth first, and the first match wins: a child's whole content, including the template it names,
// is searched before its next sibling. The element's own template comes last, so its own children
// take precedence over those of the template.
const ComponentDefinition* ComponentBuilder::findDefinition(const ModelElement& element,
                                                            const std::string& name,
                                                            std::vector<const ModelElement*>& searched) const
{
    for (const auto& child : element.getChildren())
    {
        if (child->getKind() == ModelElement::kComponent && child->getId() == name)
            return static_cast<const ComponentDefinition*>(child.get());
        if (const ComponentDefinition* found = findDefinition(*child, name, searched))
            return found;
    }
    if (element.getKind() != ModelElement::kComponent)
        return nullptr;
    const std::string& templateName = static_cast<const ComponentDefinition&>(element).getTemplate();
    const ModelElement* named = templateName.empty() ? nullptr : model->findTemplate(templateName);
    // A template searched once in this lookup holds nothing new: skipping it keeps templates
    // that name each other from sending the search round without end.
    if (!named || std::find(searched.begin(), searched.end(), named) != searched.end())
        return nullptr;
    // Entered before descending, so a template that leads back to itself is found in the list and
    // skipped.
    searched.push_back(named);
    return findDefinition(*named, name, searched);
}

// The false result lets callers return it directly. The flag stays set until the next build
// begins, which is how buildComponent recognises a stop behind a null component.
bool ComponentBuilder::stop()
{
    stopped = true;
    return false;
}

} // namespace Vantorin::QX
