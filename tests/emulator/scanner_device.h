// One emulated scanner: the command protocol of its vendor control transfer, the bulk data
// and status phases, request sense, the feeder with its sheets, and the records it keeps
// (window, gamma, calibration gains, JPEG tables, NVM). Every entry point takes the
// device's lock; bulk-in waits happen outside it, bounded by the time-out given.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "tests/emulator/device_records.h"
#include "tests/emulator/imprinter_unit.h"
#include "tests/emulator/in_pipe.h"
#include "tests/emulator/profile.h"
#include "tests/emulator/scan_window.h"
#include "tests/emulator/service_state.h"
#include "tests/emulator/sheet_stream.h"

namespace pelvox::emulator {

class ScannerDevice {
public:
    explicit ScannerDevice(const DeviceProfile& profile);

    const DeviceProfile& profile() const { return profile_; }
    bool Disconnected() const { return disconnected_; }

    // Transfers as libusb sees them; each answers a libusb status (0 or LIBUSB_ERROR_*).
    int ControlOut(uint8_t requestType, uint8_t request, const uint8_t* data, uint16_t length);
    int BulkOut(const uint8_t* data, int length, int* transferred);
    int BulkIn(uint8_t* data, int length, int* transferred, unsigned timeoutMs);
    int InterruptIn(uint8_t* data, int length, int* transferred, unsigned timeoutMs);
    // The usual USB reset: the protocol state returns to idle, the feeder keeps its sheets.
    void Reset();

    // Checks a libusb-level fault for the endpoint kind ("control", "bulk_in", ...); a
    // command block given (the control transfer of a command) must also match the place.
    int UsbFault(const char* endpoint, const uint8_t* cmd = nullptr);

    int SheetsLeft();
    // Matches so far of the device's fault `index` (in its profile's order), or -1.
    int FaultMatches(size_t index);
    void QueueButton(const std::vector<uint8_t>& report);

private:
    struct Reply {
        Bytes data;                  // IN data phase (small records)
        InPipe::Message image;       // IN data phase viewing page buffers (image reads)
        bool check = false;
        Sense sense;
        bool disconnect = false;
        bool raise = false;  // the command's transfer throws (Throw)
    };

    int Command(const uint8_t* cmd);
    int CurrentSheet(const uint8_t* cmd) const;
    void Finish(const uint8_t* cmd, Reply& reply, size_t inLength);
    // Logs the command as thrown and throws std::bad_alloc out of the transfer that sent it.
    [[noreturn]] void Throw(const uint8_t* cmd);
    Reply Execute(const uint8_t* cmd, const uint8_t* out, size_t outLength);
    Reply Read(uint16_t code, uint32_t length, uint16_t ctrl);
    Reply Send(uint16_t code, const uint8_t* data, size_t length);
    Reply ReadImage(uint32_t length);
    Reply Reserve(uint8_t arg);
    Reply Release(uint8_t arg);
    Reply MediaCheck(uint8_t mode, uint8_t length, uint16_t ctrl);
    Reply Inquiry(uint8_t page, uint8_t alloc);
    std::optional<Sense> CommandFault(const uint8_t* cmd);
    Fault* MatchFault(FaultAction action, const uint8_t* cmd);
    // Holds the command while a pause fault matching it waits for its file.
    void PauseIfAsked(const uint8_t* cmd);
    bool SiteMatches(const Fault& f, const uint8_t* cmd) const;
    void Feed();
    SheetStreams BuildNext();
    void PrepareNext();
    void ReturnEarlySheet();
    void Log(const uint8_t* cmd, const Reply& reply, size_t length);
    static Reply Check(uint8_t key, uint16_t ascq);

    DeviceProfile profile_;
    ImprinterUnit imprinter_;
    std::mutex mutex_;
    InPipe in_;
    InPipe buttons_;
    std::atomic<bool> disconnected_{false};

    // Pending command whose data arrive on bulk-out.
    bool outPending_ = false;
    uint8_t outCommand_[12] = {};
    size_t outLength_ = 0;
    Bytes outData_;
    bool outHang_ = false;

    std::optional<Sense> pendingSense_;
    int zeroLengthLeft_ = 0;

    // Device state.
    bool reserved_ = false;
    ScanWindow window_;
    std::vector<uint8_t> windowRecord_;     // as the host sent it
    ScanWindow askedWindow_;                // the last one sent, taken or refused (logged)
    std::vector<uint8_t> inquiry_;
    NvmStore nvm_;
    uint8_t lampState_;
    int warmPolls_;
    ServiceState service_;
    bool readingBack_ = false;  // reserve(3) took a sent image into the paper path
    uint8_t lumaTable_[64] = {}, chromaTable_[64] = {};
    bool tablesSet_ = false;
    std::vector<uint8_t> gamma_[3];
    std::vector<uint8_t> gains_;
    std::deque<SheetDesign> feeder_;
    int sheetsFed_ = 0;
    std::optional<SheetStreams> sheet_;     // the sheet in the paper path
    std::optional<SheetStreams> next_;      // next sheet begun early (duplex mode 2)
    SheetDesign nextDesign_;                    // what next_ was rendered from
    bool toggleRear_ = false;               // modes 0 and 7: the next read is the rear's
    std::chrono::steady_clock::time_point lastFeed_{};
    SenseValues lastImage_;
};

}  // namespace pelvox::emulator
