// Traces of the records received at open (level 3) and of a page's Image_Info, one
// line a field.
#pragma once

#include "backend/backend_records.h"
#include "backend/binding/older_driver_api.h"
#include "qv/qv_api.h"

void LogDeviceAbility(const DEVICEABILITY_VER200& a);
void LogOlderAbility(const SCANNERABILITYEX& a);
void LogNvmData(const NVMDATA_VER200& n);
void LogOlderNvmData(const NVMDATA& n);

// The title line, then the five fields of a page's Image_Info, at the given level.
void LogImageInfo(int level, const char* title, const Image_Info& info);
