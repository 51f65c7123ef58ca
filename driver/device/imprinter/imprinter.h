// CImprinter: the post-imprinter of one device, driven over the device's I/O object. It
// detects the imprinter and its head, switches head and motor, reads the imprinter's
// information and sends the print settings (QVSetImprinterParameter). Every operation
// runs under the caller's device lock; a failed exchange leaves its status in the I/O
// object.
#pragma once

#include "driver/device/imprinter/imprinter_blocks.h"
#include "qv/qv_obj.h"

class IoObject;

constexpr WORD kDataTypeImprinterStatus = 0x0200;
constexpr WORD kDataTypeImprinterInfo = 0x0201;
constexpr WORD kDataTypeImprinterParameter = 0x0202;
constexpr WORD kDataTypeImprinterMode = 0x0203;
constexpr WORD kDataTypeImprinterDateTimeBlock = 0x0204;
constexpr WORD kDataTypeImprinterCounterBlock = 0x0205;
constexpr WORD kDataTypeImprinterImageBlock = 0x0206;
constexpr WORD kDataTypeImprinterClock = 0x0207;
constexpr WORD kDataTypeImprinterNVM = 0x020B;
constexpr WORD kDataTypeImprinterHead = 0x020C;
constexpr WORD kDataTypeImprinterMotor = 0x020D;
constexpr DWORD kImprinterStatusSize = 71;
constexpr DWORD kImprinterInfoSize = 74;

class CImprinter : public QVObj {
public:
    explicit CImprinter(IoObject* pIo);
    // Turns printing off on a present imprinter.
    ~CImprinter();
    CImprinter(const CImprinter&) = delete;
    CImprinter& operator=(const CImprinter&) = delete;

    bool FindImprinter();
    bool CheckImprinterHead();
    bool EnableImprinterHead();
    bool DisableImprinterHead();
    // Does nothing while the motor runs.
    bool StartImprinterMotor(bool blPrefire);
    // Does nothing unless the motor runs.
    bool StopImprinterMotor(bool blNeedCheck);
    // Reads the information record; copies it (numbers in host order) when given one.
    bool GetImprinterInfo(QV_Imprinter_Info_VER1* pInfo);
    void ClearAllData();
    // Sends the settings to a present imprinter, or turns printing off when none are
    // enabled; true without an imprinter.
    bool InternalSetImprinterParameter();
    // Takes the caller's settings and builds their blocks: 1, -MOKU_PARAMETER_CHECK_ERROR for settings out of
    // scope. Sends nothing.
    long TakeParameter(const ImprinterParameter& p, const BYTE* pCounter, const BYTE* pImage, const BYTE* pDateTime,
                       const BYTE* pMultiPage);
    // Printing off and every block freed; blParameterSet stays.
    void ClearPrintSettings();

    IoObject* pIoObject;
    BYTE blPresent;
    BYTE blHeadPresent;
    BYTE blParameterSet;
    BYTE blMotorRunning;
    BYTE blJobInUse;  // started by the running job; QVStopJob ends it
    BYTE blPrintEnabled;
    BYTE blCounter;
    BYTE blPrintImage;
    BYTE blDateTime;
    BYTE blMultiPage;
    BYTE bDateTimeType;  // DateTimeType - 1
    DWORD dwCounterStartValue;
    DWORD dwCounterLength;
    DWORD dwCounterYPosition;
    DWORD dwPrintImageYPosition;
    DWORD dwDateTimeYPosition;
    ImprinterBlock CounterBlock;
    ImprinterBlock PrintImageBlock;
    ImprinterBlock DateTimeBlock;
    ImprinterBlock MultiPageBlock;
    BYTE bStatus[kImprinterStatusSize];
    BYTE Info[kImprinterInfoSize];

private:
    bool ReadStatus();
    bool SendSwitch(WORD wDataType, BYTE bValue);
    bool SendBlock(const ImprinterBlock& block, WORD wDataType);
    bool SendClock();
    bool SendParameterRecord();
};
