/*
 * Answers interface queries for settings listeners, passing ids it does not match to Object.
 */
#include "framework/module/settingslistener.h"

namespace Zyk
{

tresult SettingsListener::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(ISettingsListener, iid, object)
    return Object::queryInterface(iid, object);
}

} // namespace Zyk
