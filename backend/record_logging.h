// Level-3 traces of the records received at open, one line a field.
#pragma once

#include "backend/older_driver_api.h"
#include "driver/api/qv_api.h"

void LogDeviceAbility(const DEVICEABILITY_VER200& a);
void LogOlderAbility(const SCANNERABILITYEX& a);
void LogNvmData(const NVMDATA_VER200& n);
void LogOlderNvmData(const NVMDATA& n);
