// Status mapping (see status_mapping.h).
#include "backend/sane/status_mapping.h"

#include <cerrno>

#include "backend/backend_globals.h"
#include "backend/binding/library_binding.h"
#include "backend/sanei/sanei_debug.h"
#include "qv/qv_obj.h"

namespace {

// Codes from the two driver interfaces, the image library and errno become SANE statuses through
// fixed tables; a code no table lists ends as an I/O error. GetSaneStatus picks the table by error
// source, and for the older interface first fetches the code from the driver. ScanRequestStatus
// and ScanStartStatus build on it and single out the parameter-check refusal, which neither driver
// table lists. g_bNewQvApi selects both the driver table and the sign of that refusal, so a code
// has to come from the interface that is bound.
constexpr int64_t kParameterCheckError = 2005;

// The driver's parameter check refused what it was given, by the sign of the bound interface.
bool IsParameterRefusal(int64_t code)
{
    // With the QV API bound only -2005 matches, with the older interface only 2005.
    return code == (g_bNewQvApi ? -kParameterCheckError : kParameterCheckError);
}

}  // namespace

SANE_Status SystemErrorToSane(int error)
{
    // errno 0 has no case here and gives an I/O error, so call this only after a failure.
    switch (error) {
    case ENOMEM: case EMFILE: case ENFILE: case EAGAIN: return SANE_STATUS_NO_MEM;
    case EACCES: case EPERM: return SANE_STATUS_ACCESS_DENIED;
    default: return SANE_STATUS_IO_ERROR;
    }
}

SANE_Status QvApiCodeToSane(int64_t code)
{
    switch (code) {
    case 0: return SANE_STATUS_GOOD;
    case -2000: case -2001: case -2009: return SANE_STATUS_DEVICE_BUSY;
    case -2006: return SANE_STATUS_NO_MEM;
    case -2010: return SANE_STATUS_CANCELLED;
    // Paper jam, paper in the multi tray, multiple feed, skew, staple, pick-up roller
    // error and a next page that was not fed: the feeder stopped on paper. A misfeed is
    // no empty feeder: the sheets left must not look scanned.
    case -2013: case -2025: case -3101: case -2033: case -2044: case -3208: case -3211:
        return SANE_STATUS_JAMMED;
    case -2014: case -2026: return SANE_STATUS_COVER_OPEN;
    case -2015: return SANE_STATUS_NO_DOCS;
    // No scanner, or a name that several scanners' names equal with letter case ignored.
    case -2019: case -2046: return SANE_STATUS_INVAL;
    default: return SANE_STATUS_IO_ERROR;
    }
}

// Apart from -2000, the codes listed here are not negative, while the QV API's are negative or 0.
// A code given to the wrong table therefore mostly falls to the default: -2006 is
// SANE_STATUS_NO_MEM there but SANE_STATUS_IO_ERROR here.
SANE_Status OlderApiCodeToSane(int64_t code)
{
    switch (code) {
    case 0: return SANE_STATUS_GOOD;
    case 129: case 2019: return SANE_STATUS_INVAL;
    case 2000: case 2001: case 2002: case 2009: case -2000: return SANE_STATUS_DEVICE_BUSY;
    case 2006: return SANE_STATUS_NO_MEM;
    case 2010: return SANE_STATUS_CANCELLED;
    case 2013: case 2029: case 3101: case 3205: case 3206: case 3207: case 3301: case 3399:
        return SANE_STATUS_JAMMED;
    case 2014: case 2028: return SANE_STATUS_COVER_OPEN;
    case 2015: return SANE_STATUS_NO_DOCS;
    default: return SANE_STATUS_IO_ERROR;
    }
}

SANE_Status ImageLibCodeToSane(int64_t code)
{
    switch (code) {
    case 0: return SANE_STATUS_GOOD;
    // -4001 is left out of this run on purpose of the table: it reports memory, so the cases
    // cannot be folded into a range.
    case -4000: case -4002: case -4003: case -4004: case -4005: return SANE_STATUS_CANCELLED;
    case -4001: case -1012: return SANE_STATUS_NO_MEM;
    case -1006: case -1008: case -1014: return SANE_STATUS_UNSUPPORTED;
    case -1007: case -1013: return SANE_STATUS_INVAL;
    case -1003: return SANE_STATUS_NO_DOCS;
    default: return SANE_STATUS_IO_ERROR;
    }
}

SANE_Status LLDToSaneErrorCode(int64_t code)
{
    return g_bNewQvApi ? QvApiCodeToSane(code) : OlderApiCodeToSane(code);
}

namespace {

// The driver's own text for a code, "" when its table has none.
const char* DriverCodeText(int64_t code)
{
    // The table carries no count; the row holding kErrorTableEnd ends the walk and must stay last.
    // The first row with the code wins.
    for (const QvErrorText* row = QVObj::ErrorTable; row->lCode != QVObj::kErrorTableEnd; ++row)
        if (row->lCode == code)
            return row->szText;
    return "";
}

// The older interface keeps its last status; ask for it.
int64_t FetchOlderApiStatus()
{
    long code = 0;
    if (g_OlderApi.GetLastStatusCode) {
        DBG(3, "=>GetLastStatusCode()\n");
        g_OlderApi.GetLastStatusCode(0, &code);
        DBG(3, "<=GetLastStatusCode(), error_code = %ld\n", code);
    } else if (g_OlderApi.GetScannerStatusEx) {
        DBG(3, "=>GetScannerStatusEx()\n");
        g_OlderApi.GetScannerStatusEx(0, 0, 0, &code);
        DBG(3, "<=GetScannerStatusEx(), error_code = %ld\n", code);
    }
    return code;
}

}  // namespace

SANE_Status GetSaneStatus(int source, int64_t* pCode)
{
    DBG(2, "=>GetSaneStatus()\n");
    const int64_t code = pCode ? *pCode : 0;
    SANE_Status status;
    switch (source) {
    case ERR_TYPE_VELTRO:
        status = ImageLibCodeToSane(code);
        break;
    case ERR_TYPE_NEWAPI:
        // The table follows g_bNewQvApi, not the source: with the older interface bound, this code
        // is read by the older table.
        status = LLDToSaneErrorCode(code);
        if (code != 0) {
            const char* text = DriverCodeText(code);
            DBG(1, "driver status %ld%s%s%s: %s\n", static_cast<long>(code), *text ? " (" : "",
                text, *text ? ")" : "", get_error_string(status));
        }
        break;
    case ERR_TYPE_API: {
        const int64_t fetched = FetchOlderApiStatus();
        status = LLDToSaneErrorCode(fetched);
        // ScanRequestStatus relies on this write to test the fetched code for a refusal.
        if (pCode)
            *pCode = fetched;
        break;
    }
    default:
        status = SANE_STATUS_IO_ERROR;
        break;
    }
    DBG(2, "<=GetSaneStatus(), status = %s\n", get_error_string(status));
    return status;
}

SANE_Status ScanRequestStatus(int source, int64_t* pCode)
{
    // A local copy gives GetSaneStatus somewhere to store a fetched code even when the caller
    // passed no pointer; the refusal test below needs it.
    int64_t code = pCode ? *pCode : 0;
    const SANE_Status status = GetSaneStatus(source, &code);
    if (pCode)
        *pCode = code;
    // Elsewhere the code is the device's own refusal or a writer fault: an I/O error.
    if (!IsParameterRefusal(code))
        return status;
    // The status mapped above is dropped here: -2005 from the QV API came back as
    // SANE_STATUS_IO_ERROR and leaves as SANE_STATUS_INVAL.
    DBG(1, "the driver refused the scan request: %s\n", get_error_string(SANE_STATUS_INVAL));
    return SANE_STATUS_INVAL;
}

SANE_Status ScanStartStatus(long code, bool duplex)
{
    // Tested before any mapping, so a refusal is not first logged as an I/O error.
    if (!IsParameterRefusal(code)) {
        int64_t mapped = code;
        return GetSaneStatus(ERR_TYPE_NEWAPI, &mapped);
    }
    DBG(1, "the driver refused to start the scan (status %ld): the scanner cannot scan with these "
           "settings%s: %s\n",
        code,
        duplex ? "; a scanner that sends JPEG sends both sides only in the duplex modes that keep "
                 "them apart, so ADF Front or ADF Back may scan where ADF Duplex cannot"
               : "",
        get_error_string(SANE_STATUS_UNSUPPORTED));
    return SANE_STATUS_UNSUPPORTED;
}

const char* get_error_string(SANE_Status status)
{
    // Indexed by the numeric status, so the order must follow the SANE_Status enum: 4 is
    // SANE_STATUS_INVAL, 11 is SANE_STATUS_ACCESS_DENIED.
    static const char* const kNames[] = {
        "SANE_STATUS_GOOD",      "SANE_STATUS_UNSUPPORTED", "SANE_STATUS_CANCELLED",
        "SANE_STATUS_DEVICE_BUSY", "SANE_STATUS_INVAL",     "SANE_STATUS_EOF",
        "SANE_STATUS_JAMMED",    "SANE_STATUS_NO_DOCS",     "SANE_STATUS_COVER_OPEN",
        "SANE_STATUS_IO_ERROR",  "SANE_STATUS_NO_MEM",      "SANE_STATUS_ACCESS_DENIED",
    };
    const int i = static_cast<int>(status);
    if (i < 0 || i >= static_cast<int>(sizeof kNames / sizeof kNames[0]))
        return "SANE_STATUS_UNKNOWN";
    return kNames[i];
}
