#include "framework/module/gui/menuattributes.h"

#include "framework/core/archives/attributes.h"
#include "platform/zykgui/imenu.h"
#include "platform/zyktext/cstring.h"
#include "platform/zyktext/variant.h"

#include <string>

namespace Zyk
{

namespace
{

constexpr const char* kContextId = "contextId";
constexpr const char* kItems = "items";
constexpr const char* kTitle = "title";
constexpr const char* kCategory = "category";
constexpr const char* kName = "name";
constexpr const char* kSeparator = "separator";

MutableCString ascii(const Attributes& item, const char* id)
{
    String text;
    item.getString(CString(id), text);
    return MutableCString(text, kEncodingUTF8);
}

} // namespace

bool MenuAttributes::loadMenu(IContextMenu& menu, const Attributes& attributes, ICommandHandler* handler)
{
    auto* items = dynamic_cast<Attributes*>(attributes.getObject(CString(kItems)));
    if (!items)
        return false;
    menu.setContextId(ascii(attributes, kContextId).str());
    for (int32 i = 0; i < items->countAttributes(); ++i)
    {
        Variant value;
        items->getAttributeValue(value, i);
        auto* item = unknown_cast<Attributes>(value.getObject());
        if (!item)
            continue;
        Variant separator;
        if (item->getAttribute(separator, CString(kSeparator)) && separator.asInt() != 0)
        {
            menu.addSeparator();
            continue;
        }
        String title;
        item->getString(CString(kTitle), title);
        menu.addCommandItem(title.getChars(), ascii(*item, kCategory).str(), ascii(*item, kName).str(),
                            handler);
    }
    return true;
}

void MenuAttributes::saveMenu(Attributes& attributes, IMenu& menu)
{
    IContextMenu* context = nullptr;
    if (menu.queryInterface(IContextMenu::iid, reinterpret_cast<void**>(&context)) == kResultOk)
    {
        attributes.setAttribute(CString(kContextId), Variant(String::fromUTF8(context->getContextId())), 0);
        context->release();
    }
    auto items = makeShared<Attributes>();
    for (int32 i = 0; i < menu.countItems(); ++i)
    {
        auto item = makeShared<Attributes>();
        if (menu.getItemKind(i) == IMenu::kSeparatorItem)
            item->setAttribute(CString(kSeparator), Variant(1), 0);
        else
        {
            item->setAttribute(CString(kTitle), Variant(String(menu.getItemTitle(i))), 0);
            item->setAttribute(CString(kCategory), Variant(String::fromUTF8(menu.getItemCategory(i))), 0);
            item->setAttribute(CString(kName), Variant(String::fromUTF8(menu.getItemName(i))), 0);
        }
        const std::string position = std::to_string(i);
        items->setObject(CString(position.c_str()), item.get(), IAttributes::kShare);
    }
    attributes.setObject(CString(kItems), items.get(), IAttributes::kShare);
}

} // namespace Zyk
