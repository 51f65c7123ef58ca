// What the emulated scanner keeps for the host's service calls: a calibration that runs
// for a few polls, the last raw-data control and its result, raw, flash and ultrasonic
// data, and an image the host sends to be read back as a scan.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "tests/emulator/in_pipe.h"
#include "tests/emulator/sheet_stream.h"

namespace pelvox::emulator {

class ServiceState {
public:
    ServiceState(int calibrationPolls, uint32_t calibrationPasses)
        : calibrationPolls_(calibrationPolls), passes_(calibrationPasses)
    {
    }

    // Sends; false for a malformed record. *note receives a line for the exchange log.
    bool StartCalibration();
    bool ControlRawData(const uint8_t* data, size_t size);
    bool SendImageDescription(const uint8_t* data, size_t size, std::string* note);
    void SendImageBytes(const uint8_t* data, size_t size);

    // Reads: whole records (header included) of the asked size.
    Bytes CalibrationProgress(uint16_t ctrl);
    Bytes CalibrationPasses(uint16_t ctrl) const;
    Bytes RawDataResult(uint16_t ctrl) const;
    Bytes UltraSonicData(uint16_t ctrl, size_t length) const;
    // Raw image data (also the flash contents): a fixed pattern without a header.
    static Bytes RawImageData(size_t length);
    // Byte i of the raw and ultrasonic patterns.
    static uint8_t RawByte(size_t i) { return static_cast<uint8_t>((i * 7 + 3) & 0xFF); }

    // The sent image as the sheet a read-back reserve puts in the paper path; the image
    // is used up. Empty when nothing was sent.
    std::optional<SheetStreams> TakeReadBack();
    bool HoldsImage() const { return described_ && !image_.empty(); }

private:
    int calibrationPolls_;
    uint32_t passes_;
    int busyLeft_ = -1;  // -1: no calibration running
    uint8_t control_[20] = {};
    uint32_t mode_ = 0, width_ = 0, height_ = 0, size_ = 0;
    bool described_ = false;
    Bytes image_;
};

}  // namespace pelvox::emulator
