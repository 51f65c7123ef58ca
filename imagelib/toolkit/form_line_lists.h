// The chunked lists of form-line removal (short lines, line groups, spans), the chains
// of line groups and group tables.
#pragma once

#include <cstdint>

#include "imagelib/toolkit/form_line_records.h"

void flrLineListInit(FLRLineList* list, ZROwnerTag tag, uint32_t kind);
void flrSpanListInit(FLRSpanList* list, ZROwnerTag tag, uint32_t kind);
// Mode 2 takes the list's default chunk size, another mode chunkSize (positive, else -4).
// Result: 0, -3 list not ready, -4, -11 a kind other than 1 and 2, -2 out of memory.
FLRLine* flrLineListAppend(int32_t pool, FLRLineList* list, int32_t mode, int32_t chunkSize,
                           int32_t* result);
FLRLine* flrGroupAppendLine(FLRLineGroup* group, int32_t mode, int32_t chunkSize, int32_t* result);
FLRSpan* flrSpanListAppend(FLRSpanList* list, int32_t mode, int32_t chunkSize, int32_t* result);

// A record's five line lists and its own header over them; the store's header and its
// five embedded records. Records taken from a later chunk come zeroed (not ready).
void flrInitNestedRecord(FLRNestedRecord* record, ZROwnerTag tag, uint32_t kind);
void flrInitNestedStore(FLRNestedStore* store, ZROwnerTag tag, uint32_t kind);
FLRNestedRecord* flrNestedStoreAppend(FLRNestedStore* store, int32_t mode, int32_t chunkSize, int32_t* result);

ZRResult flrAppendGroup(FLRChain* chain);
ZRResult flrUnlinkGroup(FLRChain* chain, FLRLineGroup* group);
ZRResult flrGroupMergeLines(FLRLineGroup* target, const FLRLineGroup* source);
void flrResetLineGroup(FLRLineGroup* group);

FLRGroupTable* flrAppendGroupTable(FLRChain* chain);
FLRLine* flrGroupTableResize(FLRGroupTable* table, int32_t count, ZROwnerTag tag, uint32_t kind);
