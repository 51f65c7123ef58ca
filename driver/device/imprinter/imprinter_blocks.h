// The device blocks that the post-imprinter's print settings become, and the check that
// a multi-page setting asks only for what the settings enable.
#pragma once

#include <vector>

#include "driver/device/imprinter/imprinter_records.h"

using ImprinterBlock = std::vector<BYTE>;

// Every block: bytes 0-1 zero, byte 2 = 1, bytes 3-6 the block length (big-endian).
// Data that the caller does not give reads as zeros.
ImprinterBlock BuildCounterBlock(const ImprinterParameter& p, const BYTE* pData);
ImprinterBlock BuildDateTimeBlock(const ImprinterParameter& p, const BYTE* pData);
// False when the size asks for data that the caller did not give, or is past all reason.
bool BuildPrintImageBlock(const ImprinterParameter& p, const BYTE* pData, ImprinterBlock* pBlock);
bool BuildMultiPageBlock(const ImprinterParameter& p, const BYTE* pData, ImprinterBlock* pBlock);

// Page byte bits: what the page prints.
constexpr BYTE kPagePrintImage = 0x01;
constexpr BYTE kPageCounter = 0x02;
constexpr BYTE kPageDateTime = 0x08;

// A date-time format (bits 4-7 of a page byte) that the settings' DateTimeType can print.
bool DateTimeFormatFits(BYTE bFormat, BYTE bDateTimeType);
// Every page byte of a multi-page block asks only for enabled items and names date-time
// formats that fit bDateTimeType.
bool PagesInScope(const ImprinterBlock& multiPage, bool blPrintImage, bool blCounter, bool blDateTime,
                  BYTE bDateTimeType);

// The mode byte: bit 0 print image, bits 1 and 2 counter, bit 3 date and time with the
// date-time format (DateTimeType - 1) in bits 4-7.
BYTE ImprinterModeByte(bool blPrintImage, bool blCounter, bool blDateTime, BYTE bDateTimeFormat);
