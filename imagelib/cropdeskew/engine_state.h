// The crop and deskew engine's module state as its callers see it: the busy flag that
// brackets every use, the two sticky mode flags, the carrier-sheet mode flag, the
// per-side bad-pixel settings and backing steps, the identity-card backing info and the
// laminator chrominance steps, and the reset of the whole engine.
#pragma once

#include <cstdint>
#include <optional>

#include "imagelib/cropdeskew/cdc_records.h"

// Waits (one "Waiting..." line, a 10 microsecond poll) until no other caller holds the
// engine, then holds it. Test and set are one atomic step.
void cdcRun();
void cdcRelease();
// Whether some caller holds the engine now.
bool cdcIsBusy();

void cdcSetPageMode(int32_t flag);
void cdcSetBgSwitchMode(int32_t flag);
int32_t cdcGetPageMode();
int32_t cdcGetBgSwitchMode();
void cdcSetCSMode(int32_t flag);

void cdcSetBadPixelsSettings(int32_t side, int32_t adaptive, int32_t threshold);
void cdcStoreBadPixelsSettings(int32_t side, int32_t adaptive, int32_t threshold);
void cdcAdjustBgSettings(int32_t side, int32_t lum, int32_t lumV, int32_t blackLum, int32_t blackLumV, int32_t chr);
// Stores the side's backing steps, each limited to its range with its sign kept.
void KZCDCAdjustBgSettings(int32_t nIsRearSide, int32_t nLumDiffStep, int32_t nLumVDiffStep,
                           int32_t nBlackLumDiffStep, int32_t nBlackLumVDiffStep, int32_t nChrDiffStep);

// 1 when the identity-card backing info is set (its value written through value).
int32_t cdcGetIDCardInfo(int32_t* value);
void cdcSetIDCardInfo(int32_t flag, int32_t value);
void cdcResetIDCardInfo();
void cdcGetLFSBgSteps(int32_t* cb, int32_t* cr);
void cdcSetLFSBgSteps(int32_t cb, int32_t cr);
void cdcResetLFSBgSteps();

// The same state under the names the carrier-sheet layer and the whole-image searches
// know it by: the record set in use (0 plain, else the carrier-sheet set), the
// laminator search's backing steps and the identity-card search's backing level.
void cdcSetCSCurrentSide(int32_t set);
void cdcResetLFSSize();
void cdcGetBackgroundWBSteps(int32_t* cb, int32_t* cr);
int32_t cdcGetBackgroundLumInfo(int32_t* value);

// Records of the set the carrier-sheet mode flag selects.
CDCBackground* cdcGetBackgroundInfo();
CDCIn* cdcGetInputInfo();
CDCInfo* cdcGetCDCInfo();
CDCDocInfo* cdcGetDocInfo();
CDCOut* cdcGetOutputInfo();
double KZGetSkewedAngle();

// Whether the half (0 front, 1 rear) of a record set (0 plain, 1 carrier sheet) began a
// page side since the records were last reset: a half that did not starts its next side
// as the first document of a job, as in a library just opened.
bool cdcIsSideStarted(int32_t set, int32_t isRear);
// Whether the plain engine holds an analysed side whose image is still to be read.
bool cdcHasPendingSide();

// The one side a read hands out: the last one analysed, with the page its analysis took
// (an opaque block its caller fills), kept with the engine's state so that a failed call
// puts both back. Analysing another side replaces it; a read that hands it out, and every
// reset, drops it. cdcHoldSide gives the room for the page, nullptr when it could not be
// had (nothing is held then).
uint8_t* cdcHoldSide(const CdcHeldSide& side, uint64_t pageBytes);
struct CdcHeldPage {
    const uint8_t* bytes = nullptr;
    uint64_t size = 0;
};
// The page kept with the side held when that side is this one; nothing otherwise.
std::optional<CdcHeldPage> cdcHeldSidePage(const CdcHeldSide& side);
void cdcDropHeldSide();
// A call that starts a job: the record set's other half begins its next side afresh, as
// the job's first document, whatever it began before.
void cdcStartJob(int32_t set, int32_t isRear);
// The page of the front a rear of the record set takes its size from (with the crop
// referring to the front), kept by the call that analysed that front.
void cdcSetReferFrontPage(int32_t set, int64_t page);
// Whether a rear analysed now in the record set would take the size of a front other
// than the page given: a front is held for the rear, and it is another sheet's.
bool cdcRefersToOtherFront(int32_t set, int64_t frontPage);

// Every record and setting back to its start, the analysed side dropped; the busy flag
// is left alone.
void cdcResetCDC();
