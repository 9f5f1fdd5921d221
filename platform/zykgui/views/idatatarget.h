// Where dragged or pasted data may go: a list or tree model, a browser node, a panel's drop
// zone. The drag session asks canInsertData while the pointer moves and insertData on the drop.
// Main thread only.
#pragma once

#include "platform/base/iviewfactory.h"

namespace Zyk
{

// The place inside the target: a row, an object or a tree node (as the item views name items),
// or nowhere in particular (kind 0, row -1: the target as a whole).
struct DataTargetIndex
{
    enum Kind : int32
    {
        kRow = 0,
        kObject = 1,
        kTreeNode = 2,
    };
    int32 kind = kRow;
    int32 row = -1;
    IUnknown* object = nullptr; // not counted
};

struct IDataTarget : IUnknown
{
    // data is the dragged or pasted container; session the drag session (null for a paste);
    // view the view under the pointer (null when unknown).
    virtual bool canInsertData(IUnknown* data, IUnknown* session, IView* view,
                               const DataTargetIndex& index) = 0;
    virtual bool insertData(IUnknown* data, IUnknown* session, const DataTargetIndex& index) = 0;

    // {9967D17C-A519-4C00-A7CD-921E4D7C5ECB}
    ZYK_DECLARE_IID(0x9967D17C, 0xA519, 0x4C00, 0xA7, 0xCD, 0x92, 0x1E, 0x4D, 0x7C, 0x5E, 0xCB)
};

} // namespace Zyk
