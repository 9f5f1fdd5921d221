/*
 * Answers a query for IStorageFilter itself and passes every other interface id on to the Object
 * base class.
 */
#include "componenttree/model/storagefilter.h"

namespace Vantorin::QX
{

ZYK_DEFINE_CLASS_ABSTRACT(StorageFilter, Zyk::Object)

Zyk::tresult StorageFilter::queryInterface(const Zyk::UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(IStorageFilter, iid, object)
    return Object::queryInterface(iid, object);
}

} // namespace Vantorin::QX
