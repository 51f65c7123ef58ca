// The backend's process-wide state (see backend_globals.h).
#include "backend/backend_globals.h"

// The process starts with nothing loaded, listed or open: pointers are null, counts and flags
// zero. The mutex is initialised statically, so it can be locked before any set-up code runs.
SANE_Device** g_pDeviceList = nullptr;
uint32_t g_NumOfDevices = 0;
InitStatusStuff* g_pInitStatus = nullptr;
Qorvane_Device* g_pCurrentDev = nullptr;
Qorvane_Scanner* g_pCurrentScanner = nullptr;
int g_bSupportLibusb_1_0 = 0;
int g_bSupportLibusb_0_1 = 0;
void* g_hDLL = nullptr;
void* g_hVeltroLib = nullptr;
int g_bNewQvApi = 0;
DWORD g_HDevice = 0;
int g_bSupportDuplex = 0;
int g_bAPSetGamma = 0;
int g_bAPSetRGBGamma = 0;
int g_bNewApiSupportJpegScan = 0;
pthread_mutex_t g_Mutex = PTHREAD_MUTEX_INITIALIZER;
