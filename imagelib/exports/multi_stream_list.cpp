/*
 * Owns the shared list of pending outputs and empties it, alone or together with the multi-crop
 * store.
 */
#include "imagelib/exports/multi_stream_list.h"

#include "imagelib/multicrop/result_store.h"
#include "imagelib/services/allocator.h"

std::list<MultiStreamNode>& MultiStreamList()
{
    static std::list<MultiStreamNode> list;
    return list;
}

void FreeMultiStreamList()
{
    // Nodes have no destructor, so clear() alone would leak Data.
    for (MultiStreamNode& node : MultiStreamList()) FreeMemory(node.Data);
    MultiStreamList().clear();
}

void DropMultipleImageOutputs()
{
    FreeMultiStreamList();
    McdFreeStore(&McdLibraryStore());
}
