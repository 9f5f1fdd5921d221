/*
 * Answers queries for IAsyncCompletionHandler and passes other interface IDs on to Unknown.
 */
#include "framework/module/asynccompletionhandler.h"

namespace Zyk
{

tresult AsyncCompletionHandler::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(IAsyncCompletionHandler, iid, object)
    return Unknown::queryInterface(iid, object);
}

} // namespace Zyk
