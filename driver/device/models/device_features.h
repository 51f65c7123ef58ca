// The model features by what each switches. Models list them by number (their lists in the
// model files), and a number's meaning never changes, so each name is fixed to its number.
#pragma once

#include "qv/qv_types.h"

enum DeviceFeature : DWORD {
    // Any of these lets the scan-parameter check accept the YCC modes.
    kFeatureYccModesA = 1,
    kFeatureYccModesB = 2,
    kFeatureYccModesC = 3,
    kFeatureYccModesD = 4,
    kFeatureYccGamma = 6,                       // gamma tables are sent for the YCC modes
    kFeatureYccModesE = 7,
    kFeatureNormaliseBackgroundLines = 8,       // the device request's background line count
    kFeatureContinuousRecalibrate = 10,         // calibrate again before each further page
    kFeatureContinuousNoTransferLimit = 11,     // no per-inch transfer limit; release after each page
    kFeatureContinuousEndPair = 12,             // read hand-over goes from stage 1 to stage 3
    kFeatureScanBackground = 13,                // scan the backing instead of reading its raster
    kFeatureContinuousResendWindow = 15,        // window, calibration and matrix again per page
    kFeatureYccMatrixAlways = 16,               // the YCC matrix also for modes without YCC
    kFeatureDevicePixelBackground = 19,         // the backing raster is the device's pixel count
    kFeatureContinuousReleaseUnit = 20,         // release the unit after each continuous page
    kFeatureMediaCheckEachPage = 21,            // a media check after every page
    kFeatureR2EOPStyle = 22,
    kFeatureR2EOPValue = 23,
    kFeatureThreeChannelCalibrationAsked = 25,  // gray scans fetch three channels when asked
    kFeatureThreeChannelCalibration = 26,       // gray scans always fetch three channels
    kFeatureColourFilterGamma = 27,             // one gamma table for gray with a colour filter
    kFeatureAlignPixels = 28,                   // the driver aligns the pixel count itself
    kFeatureReloadNvm = 29,                     // job start reads the whole NVM block again
    kFeatureBuiltInHalftone = 30,               // halftone scanned as gray and screened here
    kFeatureScaledTransferSize = 31,            // transfer size is the depth-scaled size
    kFeatureInvertGamma = 33,                   // gamma tables go out inverted
    kFeatureForwardMultiFeed = 34,              // a multifeed goes on to the unit's release
    kFeatureNamePort = 35,                      // the ability names the port
    kFeatureContinuousSimplexNoCarry = 37,      // no data carried over to the next page
    kFeatureErrorDiffusionAsGray = 38,          // error diffusion scanned as gray
    kFeatureRetryInquiry = 41,                  // a failed inquiry is read once more
    kFeatureNeverCalibrate = 42,
    kFeatureOneGammaTable = 43,                 // one table for the channels a mode has
    kFeatureContinuousDuplexNoInterleave = 44,
    kFeatureDuplexMode3DoubleUnit = 48,         // image buffer of two de-multiplex units
    kFeatureInvertPadding = 59,
    kFeaturePageModeEvent = 60,
    kFeatureReleaseCarriesLink = 61,            // release unit carries the control link
    kFeatureIrUvChannel = 63,                   // the window's format word names the channel
    kFeatureFitJpegPageToLines = 64,            // a decoded page is cut or padded to LineNum
    kFeatureJpegInsideDriver = 65,              // device JPEG is decoded here, never delivered
    kFeatureMinimumRes75 = 67,
    kFeatureWrapJfif = 68,                      // the device's stream is wrapped as JFIF
};
