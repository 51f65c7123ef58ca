// The backend's process-wide state. It serves one open scanner at a time, which sane_open
// claims before it touches any of this (of two opens at once, one is told busy); every entry
// point runs on the front end's thread, and only the image call-back, which runs on a
// driver thread, hands data over under g_Mutex and wakes the waiting sane_start
// (scan_cancel.h).
#pragma once

#include <sane/sane.h>

#include <pthread.h>

#include <cstdint>

#include "backend/backend_records.h"

// The fixed value passed first to every QV call; the driver takes its control ID from
// the low 16 bits.
constexpr DWORD kCallerId = 0x00005056;

extern SANE_Device** g_pDeviceList;  // null-terminated; entries and strings owned here
extern uint32_t g_NumOfDevices;
extern InitStatusStuff* g_pInitStatus;
extern Qorvane_Device* g_pCurrentDev;
extern Qorvane_Scanner* g_pCurrentScanner;
extern int g_bSupportLibusb_1_0;
extern int g_bSupportLibusb_0_1;
extern void* g_hDLL;
extern void* g_hVeltroLib;
extern int g_bNewQvApi;
extern DWORD g_HDevice;
extern int g_bSupportDuplex;
extern int g_bAPSetGamma;
extern int g_bAPSetRGBGamma;
extern int g_bNewApiSupportJpegScan;  // the job's scanner sends JPEG
extern pthread_mutex_t g_Mutex;
