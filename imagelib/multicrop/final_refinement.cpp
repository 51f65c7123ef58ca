#include "imagelib/multicrop/edge_state.h"

void McdRefineRectangle(const McdPage&, int32_t, int32_t, McdDocuments*, int32_t, uint8_t,
                        const McdEdgeState&) {}
