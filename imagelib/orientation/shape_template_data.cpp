/*
 * Defines the flat template array and the table sizes that divide it.
 */
#include "imagelib/orientation/shape_templates.h"

const AOShapeTemplate kAOShapeTemplates[1] = {};
const int32_t kAOShapeTableSizes[kAOScriptModels][kAOHoleTables] = {};
