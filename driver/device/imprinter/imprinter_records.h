// The caller's records of the post-imprinter calls: the print settings given to
// QVSetImprinterParameter, the imprinter's information record and the ability record of
// QVGetImprinterAbility. Byte-packed, numbers in host order.
#pragma once

#include "qv/qv_types.h"

#pragma pack(push, 1)

typedef struct {
    BYTE Reserved0[4];
    BYTE EnableCounter;
    BYTE EnablePrintImage;
    BYTE CounterLength;
    BYTE DigitNumberDirection;
    BYTE CounterElementCode[10];
    BYTE CounterElementLength[10];
    DWORD dwCounterStartValue;
    DWORD dwCounterYPosition;
    DWORD dwPrintImageYPosition;
    DWORD dwPrintImageSize;
    BYTE DateTimeType;  // 0 none, else 1-6
    BYTE DateTimeSeparateSymbolDirection;
    BYTE DateTimeElementCode[6];
    BYTE DateTimeElementLength[6];
    DWORD dwDateTimeYPosition;
    BYTE EnableMultiPagesSetting;
    DWORD dwMultiPagesSettingSize;
    BYTE Reserved1[29];
} ImprinterParameter;

// The device's information record (data-type code 0x0201) with its numbers in host order.
typedef struct {
    BYTE Header[3];
    DWORD Number[5];      // bytes 3, 7, 11, 15, 19
    WORD NVMLength;       // length of the imprinter's own NVM record
    BYTE Reserved25;
    DWORD MoreNumber[4];  // bytes 26, 30, 34, 38
    WORD Word42;
    WORD Word44;
    BYTE Tail[28];
} QV_Imprinter_Info_VER1;

typedef struct {
    WORD Version;  // 200
    WORD Size;     // 121
    BYTE Reserved4;
    BYTE Status18[16];  // status bytes 18-33
    BYTE Reserved21[16];
    BYTE Status14[4];   // status bytes 14-17
    BYTE Reserved41[4];
    DWORD Info[4];      // the information numbers at bytes 7, 11, 15, 19
    BYTE Reserved61[60];
} QV_Imprinter_Ability_VER200;

#pragma pack(pop)

static_assert(sizeof(ImprinterParameter) == 96, "ImprinterParameter size");
static_assert(sizeof(QV_Imprinter_Info_VER1) == 74, "QV_Imprinter_Info_VER1 size");
static_assert(sizeof(QV_Imprinter_Ability_VER200) == 121, "QV_Imprinter_Ability_VER200 size");
