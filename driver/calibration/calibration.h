// Device set-up of a job's I/O thread: shading calibration, the luminance-chrominance
// colour matrix and the gamma tables. Each runs on the I/O thread through the job
// context's I/O object and returns non-zero on success; a failed exchange leaves its
// status in the I/O object.
#pragma once

#include "driver/device/models/scanner.h"
#include "qv/qv_types.h"

struct CScannerManagerScannerItem;

constexpr WORD kDataTypeCalibrationFormat = 0x60;
constexpr WORD kDataTypeCalibrationGray = 0x61;
constexpr WORD kDataTypeCalibrationColour = 0x62;
constexpr WORD kDataTypeGamma = 0x81;
constexpr WORD kDataTypeCalibrationGains = 0x82;
constexpr WORD kDataTypeColourMatrix = 0x83;

// Reads the calibration format and data, reduces each column to its trimmed mean and
// sends one 16-bit gain per column. 1 on success or when the scanner needs none; 0 when
// an exchange fails, when a colour calibration has a red target of 0 (no gains exist to
// send; lStatusCode -MOKU_CALIBRATION_ERROR), or on memory exhaustion (lStatusCode -MOKU_ALLOCATE_MEMORY_FAILED). The parameter
// is not read: the model's device-side request counts.
int DoCalibration(CScannerManagerScannerItem* item, SCANPARAMETER_UNION* parameter);

// Trimmed mean of count values: with t = (count - 1) / 3 and h = t / 2, the h smallest
// and t - h largest are dropped and the rest averaged (integer). Reorders values; 0 for
// an empty set.
WORD BubbleSort(WORD* values, BYTE count);

// The gain of a column: (target << 22, kept to 32 bits) / average, clamped to
// 0x4000..0xFFFF.
WORD CalibrationGain(WORD wTarget, WORD wAverage);

// Sends the 3 x 3 matrix of the luma weights (or the identity). The send's result.
int DoSendYCCMatrix(CScannerManagerScannerItem* item);

// The matrix word of x as it goes on the wire (bytes in device order in memory): bit 12
// the sign, bits 10-11 the integer part modulo 4, bits 0-9 the fraction in thousandths.
WORD ConvertDoubleToColorMatrixWord(double x);

// Sends the gamma tables the scan mode and colour filter ask for. The last send's result.
int DoSendGammaTable(CScannerManagerScannerItem* item);
