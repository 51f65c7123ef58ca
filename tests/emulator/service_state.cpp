// The emulated scanner's service records.
#include "tests/emulator/service_state.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "tests/emulator/device_records.h"
#include "tests/emulator/wire.h"

namespace pelvox::emulator {

// Answers the host's service calls from a little kept state: a countdown of calibration polls, the
// last raw-data control and an image sent for read-back. Starting a calibration only loads the
// countdown; reading its progress is what moves it on. An image's description must come before its
// bytes, because it clears those gathered so far, and the read-back then uses up both.
bool ServiceState::StartCalibration()
{
    busyLeft_ = calibrationPolls_;
    return true;
}

// With two polls set, two reads report busy in byte 4; the third reports idle and takes one pass
// off, stopping at zero. Later reads change nothing until the next start.
Bytes ServiceState::CalibrationProgress(uint16_t ctrl)
{
    Bytes r = ShortRecord(ctrl, 8);
    if (busyLeft_ > 0) {
        --busyLeft_;
        r[4] = 1;
    } else if (busyLeft_ == 0) {
        busyLeft_ = -1;
        if (passes_ > 0) --passes_;
    }
    return r;
}

Bytes ServiceState::CalibrationPasses(uint16_t ctrl) const
{
    Bytes r = ShortRecord(ctrl, 8);
    PutBe32(&r[4], passes_);
    return r;
}

bool ServiceState::ControlRawData(const uint8_t* data, size_t size)
{
    // A short record leaves the previous control in place; bytes past the twentieth are ignored.
    if (size < sizeof control_) return false;
    std::copy(data, data + sizeof control_, control_);
    return true;
}

// The first value echoes the control's 16-bit value (the shading level the host asked
// for); the others its first setting bytes.
Bytes ServiceState::RawDataResult(uint16_t ctrl) const
{
    Bytes r = ShortRecord(ctrl, 36);
    r[4] = control_[4];
    r[5] = control_[5];
    for (int i = 1; i < 5; ++i) PutBe16(&r[4 + 2 * i], control_[5 + i]);
    return r;
}

Bytes ServiceState::UltraSonicData(uint16_t ctrl, size_t length) const
{
    Bytes r = ShortRecord(ctrl, length);
    // The pattern runs on the record offset, so the first byte after the header is RawByte(4), 31.
    for (size_t i = 4; i < r.size(); ++i) r[i] = RawByte(i);
    return r;
}

Bytes ServiceState::RawImageData(size_t length)
{
    Bytes r(length);
    for (size_t i = 0; i < length; ++i) r[i] = RawByte(i);
    return r;
}

bool ServiceState::SendImageDescription(const uint8_t* data, size_t size, std::string* note)
{
    if (size < 36 || data[2] != 100 || data[3] != 36) return false;
    mode_ = GetBe32(data + 4);
    width_ = GetBe32(data + 8);
    height_ = GetBe32(data + 12);
    size_ = GetBe32(data + 16);
    described_ = true;
    image_.clear();
    char line[96];
    std::snprintf(line, sizeof line, "send-image mode=%u width=%u height=%u size=%u", mode_, width_, height_, size_);
    *note = line;
    return true;
}

void ServiceState::SendImageBytes(const uint8_t* data, size_t size) { image_.insert(image_.end(), data, data + size); }

std::optional<SheetStreams> ServiceState::TakeReadBack()
{
    if (!described_ || image_.empty()) return std::nullopt;
    SheetStreams s;
    SideStream& side = s.front;
    // Taken before the bytes are moved out below.
    side.end = image_.size();
    side.image.width = width_;
    side.image.height = height_;
    side.image.size = static_cast<uint32_t>(image_.size());
    // From the bytes received, not the announced size: 3000 bytes over 10 lines give 300.
    side.image.bytesPerLine = height_ ? static_cast<uint32_t>(image_.size() / height_) : 0;
    side.image.scanMode = mode_;
    Mark end;
    end.offset = side.end;
    end.sense.ascq = 0x8004;
    end.sense.values = side.image;
    side.marks.push_back(end);
    side.data = std::make_shared<const Bytes>(std::move(image_));
    image_.clear();
    described_ = false;
    return s;
}

}  // namespace pelvox::emulator
