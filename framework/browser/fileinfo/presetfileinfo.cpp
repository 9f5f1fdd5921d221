/*
 * Describes a preset file by opening the preset and copying its name and meta texts into
 * parameters of the standard component. The factory, registered at start-up, checks the file's
 * type and then lets setFile open it, so a component is handed out once its preset has opened.
 * Both classes may hold a null manager, which managerOr resolves at the moment of use.
 */
#include "framework/browser/fileinfo/presetfileinfo.h"

#include "framework/core/archives/attributes.h"
#include "framework/core/files/url.h"
#include "framework/core/objects/kernel.h"
#include "framework/module/presets/presetmanager.h"
#include "framework/module/presets/presetmetaattributes.h"

namespace Zyk
{

ZYK_DEFINE_CLASS_ABSTRACT(PresetFileInfo, StandardFileInfo)

namespace
{

// After the preset system's own start-up, so the preset manager knows the preset types.
constexpr int32 kRegisterPriority = 1000;

bool registerPresetFileInfo()
{
    FileInfoRegistry::instance().addFactory(new PresetFileInfoFactory);
    return true;
}

const KernelInitializer presetFileInfoInitializer(&registerPresetFileInfo, kRegisterPriority,
                                                  "PresetFileInfoRegister");

IPresetManager& managerOr(IPresetManager* manager)
{
    return manager ? *manager : getPresetManager();
}

} // namespace

PresetFileInfo::PresetFileInfo(IPresetManager* manager)
    : StandardFileInfo("PresetFileInfo", String("PresetFileInfo")), manager(manager)
{
    // setFile looks these parameters up by name, so a name changed here must change there as well.
    ParamContainer& params = getParams();
    params.addString("presetName", kPresetNameTag);
    params.addString("description", kDescriptionTag);
    params.addParam("hasDescription", kHasDescriptionTag);
    params.addString("typeDescription", kTypeDescriptionTag);
    params.addParam("hasTypeDescription", kHasTypeDescriptionTag);
    params.addString("className", kClassNameTag);
    params.addParam("hasClassName", kHasClassNameTag);
    params.addString("creator", kCreatorTag);
    params.addParam("hasCreator", kHasCreatorTag);
}

bool PresetFileInfo::setFile(const IUrl& url)
{
    if (!url.isNativePath())
        return false;
    // The preset is opened before anything is changed. A file that yields none leaves the
    // component with its former item, and the caller can discard it or keep it.
    auto preset = SharedPtr<IPreset>::adopt(managerOr(manager).openPreset(url));
    if (!preset)
        return false;
    StandardFileInfo::setFile(url);
    setText("presetName", preset->getName());
    // Without meta information these stay empty and are still written below, so a reused component
    // does not keep the texts of the preset before.
    String description, typeDescription, className, creator;
    if (IAttributes* meta = preset->getMetaInfo())
    {
        PresetMetaAttributes info(*meta);
        description = info.getDescription();
        typeDescription = info.getString(PresetMetaAttributes::kTypeDescriptionKey);
        className = info.getClassName();
        creator = info.getCreator();
    }
    // The entries refer to the strings above instead of copying them, so the strings must be
    // filled before this point and outlive the loop.
    const struct
    {
        const char* name;
        const char* flag;
        const String& text;
    } fields[] = {{"description", "hasDescription", description},
                  {"typeDescription", "hasTypeDescription", typeDescription},
                  {"className", "hasClassName", className},
                  {"creator", "hasCreator", creator}};
    for (const auto& field : fields)
    {
        setText(field.name, field.text);
        // The flag follows the text: the description "Warm pad" sets hasDescription to 1, an empty
        // one sets it to 0.
        findParameter(field.flag)->setValue(Variant(int32(!field.text.isEmpty())), false);
    }
    return true;
}

IFileInfo* PresetFileInfoFactory::createFileInfo(const IUrl& url)
{
    if (url.getType() == IUrl::kFolder || !managerOr(manager).isPresetFileType(url.getFileType()))
        return nullptr;
    auto info = SharedPtr<PresetFileInfo>::adopt(new PresetFileInfo(manager));
    // On failure info frees the component as it goes out of scope; on success detach passes its
    // one reference to the caller.
    if (!info->setFile(url))
        return nullptr;
    return static_cast<IFileInfo*>(info.detach());
}

} // namespace Zyk
