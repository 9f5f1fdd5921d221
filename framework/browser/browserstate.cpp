/*
 * Converts a browsing tab to attributes and back, and copies one by running save and load over a
 * temporary set. Root and focus are kept as path text, so a state keeps no node alive. Scroll
 * positions are not written.
 */
#include "framework/browser/browserstate.h"

#include "framework/core/archives/storage.h"

namespace Zyk
{

ZYK_DEFINE_CLASS(BrowserState, Object)

BrowserState::BrowserState(const BrowserState& other)
    : Object(other), scroll1(other.scroll1), scroll2(other.scroll2)
{
    // The copy ends up with the same expansion object as the original, since save shares it and
    // load takes a further reference.
    auto attributes = makeShared<Attributes>();
    other.save(Storage(*attributes));
    load(Storage(*attributes));
    name = other.name;
}

bool BrowserState::save(const Storage& storage) const
{
    Attributes& attributes = storage.getAttributes();
    attributes.setAttribute("name", Variant(name), 0);
    attributes.setCString("root", root.str(), kEncodingUTF8);
    attributes.setCString("focus", focus.str(), kEncodingUTF8);
    if (expansion)
        attributes.setObject("state", expansion.get(), IAttributes::kShare);
    return true;
}

bool BrowserState::load(const Storage& storage)
{
    const Attributes& attributes = storage.getAttributes();
    // Texts through their text form: the XML archive reads a name such as "1" as a number.
    name = attributes.getText("name");
    root = MutableCString(attributes.getText("root"), kEncodingUTF8);
    focus = MutableCString(attributes.getText("focus"), kEncodingUTF8);
    Object* state = attributes.getObject("state");
    // The previous expansion is always replaced, so loading attributes without a "state" clears
    // it.
    expansion = SharedPtr<Attributes>(
        state && state->isKindOf(Attributes::kClass) ? static_cast<Attributes*>(state) : nullptr);
    return true;
}

bool BrowserState::toString(String& text, int32) const
{
    text = name;
    return true;
}

} // namespace Zyk
