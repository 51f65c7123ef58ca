// The two result values of every image export: the message code it returns and the
// status code it writes through pStatus. A caller compares against these names; each
// export's header names the pairs it answers (message / status), beside these that every
// image export may answer:
//   SS_SUCCESS / ERR_NONE              done
//   SS_LOWMEMORY / ERR_LOWMEMORY       memory ran out (lifecycle_exports.h)
//   SS_UNKNOWNFAIL / ERR_UNKNOWNFAIL   a failure inside the library that no code names
// An export whose pStatus is NULL answers the message alone. Where a header says an
// export passes on its engine's answers, these are they:
//   SS_BITSUNSUPPORTED / ERR_ILLEGALDATA     a value or size the engine refuses
//   SS_BITSUNSUPPORTED / ERR_NULLDESCRIPTOR  a buffer the engine needs is missing
//   SS_NOTSUPPORT / ERR_NOTSUPPORT           what the engine does not handle
//   SS_NOTSUPPORT / ERR_BADSCANMODE          a depth or channel order it does not handle
//   SS_PROCESSFAIL / ERR_UNKNOWNFAIL         a step of the engine failed
//   SS_UNKNOWNFAIL / ERR_ILLEGALDATA         any other failure of the engine
#pragma once

#include "veltro/c_interface.h"

VELTRO_TYPED_ENUM(ImageResultCode, int64_t) {
    SS_SUCCESS = 0,
    SS_UNKNOWNFAIL = -4000,
    SS_LOWMEMORY = -4001,
    SS_NOTSUPPORT = -4002,
    SS_BITSUNSUPPORTED = -4003,       // bad argument or value
    SS_PROCESSFAIL = -4004,
    SS_ILLEGALDATA = -4005,
    SS_ILLEGALINPUTBUFFER = -4007,
};

VELTRO_TYPED_ENUM(ImageStatusCode, int64_t) {
    ERR_NONE = 0,
    ERR_NOCOLORFOUND = -1001,
    ERR_COLORFOUND = -1002,
    ERR_BLANKPAGE = -1003,            // also: no image ready yet from the strip-wise crop
    ERR_BADVALUE = -1004,
    ERR_BADSCANMODE = -1006,
    ERR_ILLEGALDATA = -1007,
    ERR_BITSUNSUPPORTED = -1008,
    ERR_NODATA = -1009,               // also the ini reader's answer for a missing key
    ERR_ORIENTATIONFAIL = -1010,
    ERR_PROCESSFAIL = -1011,
    ERR_LOWMEMORY = -1012,
    ERR_NULLDESCRIPTOR = -1013,
    ERR_NOTSUPPORT = -1014,
    ERR_UNKNOWNFAIL = -1015,
    ERR_ILLEGALINPUTBUFFER = -1018,
    ERR_ORIENTATION0 = -1019,         // AutoOrientation: angle 0
    ERR_ORIENTATION270 = -1020,       // angle 34560 in 1/128 degree
    ERR_ORIENTATION180 = -1021,       // angle 23040
    ERR_ORIENTATION90 = -1022,        // angle 11520
    ERR_MULTIIMAGE = -1023,
    ERR_SPECIALRESULT = -1024,        // notice beside message 0: the engine's special result
    ERR_PATCHCODE_FIRST = -1025,      // PatchCode: types -1025 to -1034
    ERR_PATCHCODE_LAST = -1034,
    ERR_CROPBYCONTENTRANGE = -1035,   // JPEG crop fell back to the content-range crop
    ERR_MORESTRIPS = -1036,           // JPEG crop: more strips of this page follow
    ERR_STREAMENDED = -1037,          // the call names a stream the library no longer holds
};

// Callers keep either code in an int64_t; so does ImageResultCode or ImageStatusCode.
VELTRO_LAYOUT_CHECK(ImageResultCode_is_8_bytes, sizeof(ImageResultCode) == 8);
VELTRO_LAYOUT_CHECK(ImageStatusCode_is_8_bytes, sizeof(ImageStatusCode) == 8);
