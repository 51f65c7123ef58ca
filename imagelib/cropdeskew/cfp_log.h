// Log lines of the continuous-form cutter and its front end; their inner results are the
// engine's (kCdcOk, kCdcWrongParameters, kCdcNotSupported, kCdcNoMemory).
#pragma once
#include "imagelib/cropdeskew/cdc_log.h"
#include "imagelib/services/logger.h"

constexpr uint32_t kCfpLogError = 0x80000001;
constexpr uint32_t kCfpLogEntry = 0x80000002;
constexpr uint32_t kCfpLogCutter = 0x80000003;
constexpr uint32_t kCfpLogProfile = 0x80000004;
constexpr uint32_t kCfpLogFilter = 0x80000007;

#define CFP_LOG(level, format, ...) MDBG(level, "", "", "[%s:%d] %s " format, VELTRO_HERE, ##__VA_ARGS__)
