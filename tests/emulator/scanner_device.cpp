// The emulated scanner's command protocol. Every answer is queued on the bulk-in side
// when the command arrives (data phase, then the 3-byte status); a command with a data
// phase to the device runs when its bulk-out data have come.
#include "tests/emulator/scanner_device.h"

#include <libusb-1.0/libusb.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <new>
#include <thread>

#include "tests/emulator/exchange_log.h"
#include "tests/emulator/usb_bus.h"
#include "tests/emulator/wire.h"

namespace pelvox::emulator {
namespace {

constexpr uint16_t kCalWidthDefault = 5100;
constexpr uint8_t kCalLines = 12;
constexpr uint8_t kCalSample = 200;

// ITU-T T.81 Annex K.1 tables (natural order): what the device uses until the host sends its own.
const uint8_t kStdLuma[64] = {16, 11, 10, 16, 24, 40, 51, 61, 12, 12, 14, 19, 26, 58, 60, 55,
                              14, 13, 16, 24, 40, 57, 69, 56, 14, 17, 22, 29, 51, 87, 80, 62,
                              18, 22, 37, 56, 68, 109, 103, 77, 24, 35, 55, 64, 81, 104, 113, 92,
                              49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
const uint8_t kStdChroma[64] = {17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99,
                                24, 26, 56, 99, 99, 99, 99, 99, 47, 66, 99, 99, 99, 99, 99, 99,
                                99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
                                99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};

// Data-type codes the device knows (reads and sends alike).
bool KnownCode(uint16_t c)
{
    // Read and Send both refuse a code that is not listed here, so a new case in either needs its
    // code added here as well. A listed code without handling of its own is accepted: Read answers
    // a plain record of the length asked for, and Send ignores the data.
    return c == 0x0000 || c == 0x0043 || (c >= 0x0060 && c <= 0x0062) || c == 0x0069 || c == 0x006D ||
           c == 0x006F || (c >= 0x0081 && c <= 0x0083) || c == 0x0085 || c == 0x008B || c == 0x008C ||
           c == 0x008E || c == 0x0093 || c == 0x0095 || c == 0x0096 || (c >= 0x0098 && c <= 0x009D) ||
           c == 0x00A0 || c == 0x00B2 || c == 0x00D5 || (c >= 0x00E0 && c <= 0x00E2) || c == 0x00F0 ||
           c == 0x00FF || (c >= 0x0100 && c <= 0x010F) || (c >= 0x0200 && c <= 0x0207) ||
           (c >= 0x020B && c <= 0x020D);
}

// Keeps the first `keep` bytes of a message.
void CutMessage(InPipe::Message& message, size_t keep)
{
    // Parts beyond the cut stay in the message with size 0: parts of 100 and 50 bytes cut to 120
    // become 100 and 20, and cut to 80 they become 80 and 0.
    for (auto& p : message) {
        p.size = std::min(p.size, keep);
        keep -= p.size;
    }
}

// Whether a long-paper window (option byte 63, bit 4) is longer than the long-page table
// lets the device scan at the window's vertical resolution, in length or in lines;
// *longest is the longest length in the window's unit. A table without an entry puts no
// limit, and an open length (all ones) is no window's.
bool PastLongPageTable(const ScanWindow& w, const std::vector<uint8_t>& inquiry, uint64_t* longest)
{
    const LongPageEntry entry = LongPageEntryFor(inquiry, w.yRes);
    if (!(w.options63 & 0x10) || entry.res == 0 || w.length == 0xFFFFFFFFu) return false;
    *longest = uint64_t{entry.lines} * w.baseRes / entry.res;
    // Both tests multiply across in 64 bits, so no rounding lets a window slip past. With a table
    // entry of 8000 lines at 200 dpi and a base of 300, the longest length is 8000 * 300 / 200 =
    // 12000; a length of 12001 gives 2400200 against 2400000 and is refused.
    return uint64_t{w.length} * entry.res > uint64_t{entry.lines} * w.baseRes ||
           uint64_t{w.lines} * entry.res > uint64_t{entry.lines} * w.yRes;
}

}  // namespace

// The device works on its own copy of the profile because faults count down inside it: two devices
// built from one profile do not use up each other's faults.
ScannerDevice::ScannerDevice(const DeviceProfile& profile)
    : profile_(profile),
      imprinter_(profile.imprinter),
      inquiry_(BuildInquiry(profile)),
      nvm_(profile.nvmVersion, profile.serial),
      lampState_(profile.lampState),
      warmPolls_(profile.warmPolls),
      service_(profile.calibrationPolls, profile.calibrationPasses),
      feeder_(profile.sheets.begin(), profile.sheets.end())
{
    nvm_.SetLengthOverride(profile.nvmLengthOverride);
    nvm_.SetVersionOverride(profile.nvmVersionOverride);
    std::memcpy(lumaTable_, kStdLuma, 64);
    std::memcpy(chromaTable_, kStdChroma, 64);
    for (const auto& report : profile.buttonReports) buttons_.Push(report);
}

ScannerDevice::Reply ScannerDevice::Check(uint8_t key, uint16_t ascq)
{
    Reply r;
    r.check = true;
    r.sense.key = key;
    r.sense.ascq = ascq;
    return r;
}

// Returns the libusb error for a transfer on this endpoint, or 0 for none. A null cmd skips the
// test of the site. A fault that lets a match pass does not end the search, so one transfer can
// count for several faults. The method locks the mutex itself and must not be called with it held.
int ScannerDevice::UsbFault(const char* endpoint, const uint8_t* cmd)
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (Fault& f : profile_.faults) {
        if (f.action != FaultAction::kUsbError || !FaultLive(f)) continue;
        if (f.endpoint != "any" && f.endpoint != endpoint) continue;
        if (cmd && !SiteMatches(f, cmd)) continue;
        if (TakeFault(f)) {
            ExchangeLog::Instance().Add(profile_.serial, std::string("usb-fault endpoint=") + endpoint +
                                                             " error=" + libusb_error_name(f.usbError));
            return f.usbError;
        }
    }
    return 0;
}

// A command is one vendor request of 12 bytes; other requests stall. Success returns the byte
// count, as a libusb control transfer does, and does not mean the command went well: that is told
// by the status on bulk-in.
int ScannerDevice::ControlOut(uint8_t requestType, uint8_t request, const uint8_t* data, uint16_t length)
{
    if (disconnected_) return LIBUSB_ERROR_NO_DEVICE;
    if (requestType != 0x40 || request != 0x04 || length != 12 || !data) return LIBUSB_ERROR_PIPE;
    const int rc = Command(data);
    return rc < 0 ? rc : 12;
}

int ScannerDevice::CurrentSheet(const uint8_t* cmd) const
{
    if (cmd[0] == 0xE6 && cmd[11] == 0) return sheetsFed_ + 1;
    return sheet_ ? sheet_->number : sheetsFed_;
}

// Tests a fault against the command without counting a match. Commands other than reads and sends
// have code -1, so a fault with a code cannot fire on them. kAny leaves out 0xE3, which lets the
// host fetch the sense a fault raised; kCommand with that opcode can still hit it.
bool ScannerDevice::SiteMatches(const Fault& f, const uint8_t* cmd) const
{
    const uint8_t op = cmd[0];
    const int code = (op == 0xA8 || op == 0xAA) ? static_cast<int>(GetBe16(cmd + 3)) : -1;
    if (f.code >= 0 && code != f.code) return false;
    // A disconnect or throw placed at an image offset fires from the sheet's marks instead.
    const bool cutOff = f.action == FaultAction::kDisconnect || f.action == FaultAction::kThrow;
    if (cutOff && f.site == FaultSite::kRead && f.code <= 0) return false;
    if (f.sheet != 0 && f.sheet != CurrentSheet(cmd)) return false;
    switch (f.site) {
    case FaultSite::kAny: return op != 0xE3;
    case FaultSite::kReserve: return op == 0xE6 && cmd[11] == 0;
    case FaultSite::kRelease: return op == 0xE7 && cmd[11] <= 1;
    case FaultSite::kMediaCheck: return op == 0xE8;
    case FaultSite::kSend: return op == 0xAA;
    case FaultSite::kRead: return op == 0xA8;
    case FaultSite::kCommand: return op == f.opcode;
    }
    return false;
}

// Finds the first live fault of this action that fires on the command. TakeFault stands last in
// the condition because it counts: a fault of another action or site must not lose a match. With
// after 2 and count 1, two matches pass, the third fires and the fault is used up. The caller
// holds the mutex.
Fault* ScannerDevice::MatchFault(FaultAction action, const uint8_t* cmd)
{
    for (Fault& f : profile_.faults)
        if (f.action == action && FaultLive(f) && SiteMatches(f, cmd) && TakeFault(f)) {
            // A fault may leave no other trace: a test that places one by its count of
            // matches learns from this line that it fired, and where.
            char line[64];
            std::snprintf(line, sizeof line, "fault-fired %s op=%02X", f.name.c_str(), cmd[0]);
            ExchangeLog::Instance().Add(profile_.serial, line);
            return &f;
        }
    return nullptr;
}

std::optional<Sense> ScannerDevice::CommandFault(const uint8_t* cmd)
{
    Fault* f = MatchFault(FaultAction::kSense, cmd);
    if (!f) return std::nullopt;
    Sense s;
    s.responseCode = f->responseCode;
    s.key = f->senseKey;
    s.ascq = f->ascq;
    return s;
}

void ScannerDevice::PauseIfAsked(const uint8_t* cmd)
{
    // The file name is copied out so that the wait below runs without the mutex; bulk-in reads and
    // a reset are not blocked meanwhile.
    std::string until;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const Fault* f = MatchFault(FaultAction::kPause, cmd);
        if (!f) return;
        until = f->until;
        char line[32];
        std::snprintf(line, sizeof line, "cmd=%02X pause", cmd[0]);
        ExchangeLog::Instance().Add(profile_.serial, line);
    }
    // A test holds the device here while it acts on the program under test; the bound
    // keeps a forgotten pause from holding it for ever.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(UsbBus::Instance().WaitBound());
    while (access(until.c_str(), F_OK) != 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

// Tries a pause, a throw, a disconnect and a hang, in that order. A command with data to the
// device is then stored for BulkOut to finish, and any other is executed and answered here. A new
// command drops a data phase left incomplete. A refused command also returns 0, since its failure
// is told by the status.
int ScannerDevice::Command(const uint8_t* cmd)
{
    PauseIfAsked(cmd);
    std::lock_guard<std::mutex> lock(mutex_);
    outPending_ = false;
    char line[64];
    if (MatchFault(FaultAction::kThrow, cmd)) Throw(cmd);
    if (MatchFault(FaultAction::kDisconnect, cmd)) {
        // The flag goes up before the abort: BulkIn looks at it when its wait fails, and then
        // reports a lost device instead of a timeout.
        disconnected_ = true;
        in_.Clear();
        in_.Abort();
        ExchangeLog::Instance().Add(profile_.serial, "disconnect");
        return LIBUSB_ERROR_NO_DEVICE;
    }
    size_t outLength = 0;
    if (cmd[0] == 0xE4) outLength = GetBe24(cmd + 8);
    else if (cmd[0] == 0xAA) outLength = GetBe32(cmd + 7);
    else if (cmd[0] == 0xE8 && cmd[9] == 2) outLength = cmd[10];
    // A hung device still takes the data of the command but never answers.
    outHang_ = MatchFault(FaultAction::kHang, cmd) != nullptr;
    if (outHang_) {
        std::snprintf(line, sizeof line, "cmd=%02X hang", cmd[0]);
        ExchangeLog::Instance().Add(profile_.serial, line);
        if (outLength == 0) return 0;
    }
    if (outLength > 0) {
        outPending_ = true;
        std::memcpy(outCommand_, cmd, 12);
        outLength_ = outLength;
        outData_.clear();
        return 0;
    }
    Reply reply = Execute(cmd, nullptr, 0);
    // The bytes the host expects before the status. A refused read still gets them, filled with
    // zeros: 36 asked for give 36 zero bytes and then status 2. Without them the host would take
    // the status for data. An inquiry is sized by the record returned, or by the allocation byte
    // when refused.
    size_t inLength = 0;
    switch (cmd[0]) {
    case 0xE3: case 0xE8: inLength = cmd[10]; break;
    case 0xE2: inLength = reply.check && reply.data.empty() ? cmd[10] : reply.data.size(); break;
    case 0xA8: inLength = GetBe32(cmd + 7); break;
    default: break;
    }
    Finish(cmd, reply, inLength);
    return 0;
}

int ScannerDevice::BulkOut(const uint8_t* data, int length, int* transferred)
{
    if (disconnected_) return LIBUSB_ERROR_NO_DEVICE;
    std::lock_guard<std::mutex> lock(mutex_);
    if (!outPending_) return LIBUSB_ERROR_PIPE;
    // The host may split the data over several transfers; the command runs inside the one that
    // reaches the announced length, and its status is queued before that transfer returns.
    outData_.insert(outData_.end(), data, data + length);
    *transferred = length;
    if (outData_.size() >= outLength_) {
        outPending_ = false;
        if (outHang_) return 0;
        Reply reply = Execute(outCommand_, outData_.data(), outData_.size());
        Finish(outCommand_, reply, 0);
    }
    return 0;
}

int ScannerDevice::BulkIn(uint8_t* data, int length, int* transferred, unsigned timeoutMs)
{
    *transferred = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Empty transfers ordered by a kZeroLength fault come ahead of whatever is queued,
        // including that command's own data if still unread.
        if (zeroLengthLeft_ > 0) {
            --zeroLengthLeft_;
            return 0;
        }
    }
    // The wait runs without the mutex: the answer is queued by Command or BulkOut, which hold it,
    // so a reader that kept it would shut them out until its timeout.
    const int n = in_.Pop(data, length, timeoutMs);
    if (n < 0) return disconnected_ ? LIBUSB_ERROR_NO_DEVICE : LIBUSB_ERROR_TIMEOUT;
    *transferred = n;
    return 0;
}

int ScannerDevice::InterruptIn(uint8_t* data, int length, int* transferred, unsigned timeoutMs)
{
    *transferred = 0;
    if (disconnected_) return LIBUSB_ERROR_NO_DEVICE;
    const int n = buttons_.Pop(data, length, timeoutMs);
    if (n < 0) return LIBUSB_ERROR_TIMEOUT;
    *transferred = n;
    return 0;
}

void ScannerDevice::Reset()
{
    // The feeder, the window, a sheet begun early and the fault counters are left as they are.
    std::lock_guard<std::mutex> lock(mutex_);
    in_.Clear();
    outPending_ = false;
    pendingSense_.reset();
    reserved_ = false;
    sheet_.reset();
    ExchangeLog::Instance().Add(profile_.serial, "usb-reset");
}

int ScannerDevice::SheetsLeft()
{
    std::lock_guard<std::mutex> lock(mutex_);
    // A sheet begun early has left the feeder but is not reserved yet, so it counts as still lying
    // there.
    return static_cast<int>(feeder_.size()) + (next_ ? 1 : 0);
}

int ScannerDevice::FaultMatches(size_t index)
{
    std::lock_guard<std::mutex> lock(mutex_);
    return index < profile_.faults.size() ? profile_.faults[index].matches : -1;
}

void ScannerDevice::QueueButton(const std::vector<uint8_t>& report) { buttons_.Push(Bytes(report)); }

void ScannerDevice::Throw(const uint8_t* cmd)
{
    char line[32];
    std::snprintf(line, sizeof line, "cmd=%02X throw", cmd[0]);
    ExchangeLog::Instance().Add(profile_.serial, line);
    throw std::bad_alloc();
}

// Queues the answer: the data phase if there is one, then three status bytes, the echoed control
// ID and 0 or 2. Faults on the answer are applied on the way, and an early return drops what would
// follow. Called with the mutex held.
void ScannerDevice::Finish(const uint8_t* cmd, Reply& reply, size_t inLength)
{
    const uint16_t ctrl = static_cast<uint16_t>(GetBe16(cmd + 1));
    // The read's bytes are lost with its command.
    if (reply.raise) Throw(cmd);
    if (reply.disconnect) {
        // The bytes before the cut arrive; then the device is gone.
        InPipe::Message message = std::move(reply.image);
        CutMessage(message, reply.sense.values.info);
        if (reply.sense.values.info > 0) in_.Push(std::move(message));
        disconnected_ = true;
        in_.Abort();
        ExchangeLog::Instance().Add(profile_.serial, "disconnect");
        return;
    }
    if (inLength > 0) {
        InPipe::Message message = std::move(reply.image);
        if (message.empty()) {
            // The record is brought to exactly the length the host waits for, padded with zeros or
            // cut. Image data skip this branch, so they do not count as matches of a kCtrlIdData
            // fault.
            reply.data.resize(inLength, 0);
            if (Fault* f = MatchFault(FaultAction::kCtrlIdData, cmd); f && inLength >= 2)
                PutBe16(reply.data.data(), ctrl ^ 0xFFFFu);
            const size_t n = reply.data.size();
            message.push_back({std::make_shared<const Bytes>(std::move(reply.data)), 0, n});
        }
        if (Fault* f = MatchFault(FaultAction::kShortData, cmd)) {
            CutMessage(message, f->bytes);
            in_.Push(std::move(message));
            Log(cmd, reply, inLength);
            return;  // the rest of the data and the status never come
        }
        in_.Push(std::move(message));
    }
    Bytes status(3);
    PutBe16(status.data(), ctrl);
    status[2] = reply.check ? 2 : 0;
    if (Fault* f = MatchFault(FaultAction::kStatusByte, cmd)) status[2] = f->statusValue;
    if (MatchFault(FaultAction::kCtrlIdStatus, cmd)) PutBe16(status.data(), ctrl ^ 0xFFFFu);
    // The sense waits until 0xE3 fetches it, a later refusal replaces it or a reset clears it; a
    // command that succeeds in between leaves it in place.
    if (reply.check) pendingSense_ = reply.sense;
    if (Fault* f = MatchFault(FaultAction::kZeroLength, cmd)) zeroLengthLeft_ = f->bytes ? static_cast<int>(f->bytes) : 3;
    in_.Push(std::move(status));
    Log(cmd, reply, inLength);
}

void ScannerDevice::Log(const uint8_t* cmd, const Reply& reply, size_t length)
{
    char line[160];
    int n = std::snprintf(line, sizeof line, "cmd=%02X ctrl=0x%04X", cmd[0], GetBe16(cmd + 1));
    auto add = [&](const char* fmt, auto... args) {
        // snprintf returns the length the text would have had, so n can pass the end of the line.
        // The test then stops further parts and keeps the remaining size from wrapping round.
        if (n >= 0 && static_cast<size_t>(n) < sizeof line) n += std::snprintf(line + n, sizeof line - n, fmt, args...);
    };
    switch (cmd[0]) {
    case 0xA8: case 0xAA: add(" code=0x%04X len=%u", GetBe16(cmd + 3), GetBe32(cmd + 7)); break;
    case 0xE3: case 0xE6: case 0xE7: add(" arg=%u", cmd[11]); break;
    case 0xE8: add(" mode=%u len=%u", cmd[9], cmd[10]); break;
    case 0xE2: add(" page=%u len=%zu", cmd[4], length); break;
    case 0xE4:
        add(" len=%u", GetBe24(cmd + 8));
        if (askedWindow_.valid)
            add(" yres=%u length=%u lines=%u", askedWindow_.yRes, askedWindow_.length, askedWindow_.lines);
        break;
    default: break;
    }
    // This is the status the command earned; a byte forced by a kStatusByte fault does not show
    // here.
    add(" status=%d", reply.check ? 2 : 0);
    if (reply.check) add(" sense=%X/%04X info=%u", reply.sense.key, reply.sense.ascq, reply.sense.values.info);
    ExchangeLog::Instance().Add(profile_.serial, line);
}

ScannerDevice::Reply ScannerDevice::Execute(const uint8_t* cmd, const uint8_t* out, size_t outLength)
{
    const uint16_t ctrl = static_cast<uint16_t>(GetBe16(cmd + 1));
    askedWindow_ = ScanWindow{};  // logged with a set window, when it got as far as its check
    if (std::optional<Sense> fault = CommandFault(cmd)) {
        // Release and media check still do their work; the sense rides on their status.
        if (cmd[0] != 0xE7 && cmd[0] != 0xE8) {
            // The command itself is not run: a reserve that fails this way feeds no sheet, and a
            // failed image read moves no stream on, so the host can repeat either.
            Reply r;
            r.check = true;
            r.sense = *fault;
            return r;
        }
        Reply r = cmd[0] == 0xE7 ? Release(cmd[11]) : MediaCheck(cmd[9], cmd[10], ctrl);
        r.check = true;
        r.sense = *fault;
        return r;
    }
    switch (cmd[0]) {
    case 0xE3: {
        Reply r;
        Sense sense = pendingSense_.value_or(Sense{});
        const SenseValues& v = sense.values;
        // The profile's page values go into a sense that already carries some; a sense without
        // them stays without.
        if (v.width || v.height || v.size || v.bytesPerLine || v.scanMode)
            sense.values = ReportedImage(profile_.imageValues, v);
        r.data = BuildSense(sense);
        pendingSense_.reset();
        return r;
    }
    case 0xE8: return MediaCheck(cmd[9], cmd[10], ctrl);
    case 0xE2: return Inquiry(cmd[4], cmd[10]);
    case 0xE6: return Reserve(cmd[11]);
    case 0xE7: return Release(cmd[11]);
    case 0xE4: {
        ScanWindow w;
        if (!out || !w.Parse(out, outLength)) return Check(5, 0x2600);
        askedWindow_ = w;
        // Longer than the scanner takes long paper at the window's resolution: refused as
        // a field of the window it cannot take.
        if (uint64_t longest = 0; PastLongPageTable(w, inquiry_, &longest)) {
            char line[96];
            std::snprintf(line, sizeof line, "window-past-long-page-table longest=%llu",
                          static_cast<unsigned long long>(longest));
            ExchangeLog::Instance().Add(profile_.serial, line);
            return Check(5, 0x2600);
        }
        // Compared before the stored record is replaced. The four-iterator std::equal also finds
        // records of different length unequal, and as raw bytes are compared, a change in a field
        // that ScanWindow does not read makes another window too.
        const bool blSame = window_.valid && std::equal(out, out + outLength, windowRecord_.begin(), windowRecord_.end());
        window_ = w;
        windowRecord_.assign(out, out + outLength);
        // The host sets the window again before every sheet: a sheet begun early goes on
        // under the same window, and is sent anew under another.
        if (!blSame) ReturnEarlySheet();
        return Reply{};
    }
    case 0xA8: return Read(static_cast<uint16_t>(GetBe16(cmd + 3)), GetBe32(cmd + 7), ctrl);
    case 0xAA: return Send(static_cast<uint16_t>(GetBe16(cmd + 3)), out, outLength);
    case 0xFF:
        reserved_ = false;
        sheet_.reset();
        return Reply{};
    default: return Check(5, 0x2000);
    }
}

ScannerDevice::Reply ScannerDevice::MediaCheck(uint8_t mode, uint8_t length, uint16_t ctrl)
{
    Reply r;
    if (mode == 2) return r;
    r.data = ShortRecord(ctrl, length);
    // While reading back, the paper is the image the host sent, not the feeder's.
    const bool paper = readingBack_ ? service_.HoldsImage() : !(feeder_.empty() && !next_);
    // Mode 0 is the one that asks for paper; other modes get 0, and a record of 4 bytes or fewer
    // has no place for the answer.
    if (length > 4) r.data[4] = mode == 0 ? (paper ? 1 : 0) : 0;
    return r;
}

ScannerDevice::Reply ScannerDevice::Inquiry(uint8_t page, uint8_t alloc)
{
    if (page != 0) return Check(5, 0x2400);
    Reply r;
    const size_t full = inquiry_.size();
    // The allocation byte holds only the low 8 bits of the host's length: the whole record
    // goes out when those bits are its length's or ask at least as much, and as many bytes
    // as they ask when fewer. A 0 that is not the record's (0, 256 or 512 bytes?) asks
    // nothing the device can tell.
    size_t n = alloc == (full & 0xFF) || alloc >= full ? full : alloc;
    // With a 265-byte record (0x109), an allocation of 9 sends all 265 bytes, 96 sends 96 and 0 is
    // refused. With a 256-byte record a 0 matches the low bits and sends all 256.
    if (n == 0) return Check(5, 0x2400);
    r.data.assign(inquiry_.begin(), inquiry_.begin() + n);
    return r;
}

void ScannerDevice::Feed()
{
    if (next_) {
        sheet_ = std::move(next_);
        // Moving out of an optional leaves it engaged; without the reset the same sheet would be
        // taken as waiting again.
        next_.reset();
        return;
    }
    sheet_ = BuildNext();
}

// Builds the streams of the feeder's first sheet; the feeder must not be empty. The sheet is taken
// out and counted before BuildSheet runs, so numbers start at 1 and a sheet whose content cannot
// be built is not tried again. The setup points at the same fault list that MatchFault counts in.
SheetStreams ScannerDevice::BuildNext()
{
    const SheetDesign sheet = feeder_.front();
    feeder_.pop_front();
    ++sheetsFed_;
    StreamSetup s;
    s.profile = &profile_;
    s.window = window_;
    s.duplexMode = static_cast<uint8_t>(profile_.duplexMode);
    s.demux = profile_.demux;
    s.lumaTable = lumaTable_;
    s.chromaTable = chromaTable_;
    s.faults = &profile_.faults;
    return BuildSheet(sheet, sheetsFed_, s);
}

void ScannerDevice::PrepareNext()
{
    if (next_ || feeder_.empty()) return;
    try {
        // BuildNext takes the design out of the feeder, so it is kept here for ReturnEarlySheet to
        // put back.
        nextDesign_ = feeder_.front();
        next_ = BuildNext();
    } catch (const std::exception& e) {
        ExchangeLog::Instance().Add(profile_.serial, std::string("content-error ") + e.what());
    }
}

// The sheet begun early goes back to the feeder, to be sent from its start.
void ScannerDevice::ReturnEarlySheet()
{
    if (!next_) return;
    next_.reset();
    feeder_.push_front(nextDesign_);
    // The sheet gets the same number when it is built again, so faults placed by sheet number
    // still hit it.
    --sheetsFed_;
}

// Argument 0 feeds a sheet, 2 marks the device reserved and 3 takes a read-back image in place of
// paper; other values succeed and do nothing. A feed is refused first for want of a window and
// then for want of a sheet, so a host with neither is told of the window.
ScannerDevice::Reply ScannerDevice::Reserve(uint8_t arg)
{
    if (arg == 2) reserved_ = true;
    // A read-back takes the image the host sent into the paper path.
    if (arg == 3) {
        std::optional<SheetStreams> readBack = service_.TakeReadBack();
        if (!readBack) return Check(0, 0x8003);
        sheet_ = std::move(readBack);
        toggleRear_ = false;
        readingBack_ = true;
        return Reply{};
    }
    if (arg != 0) return Reply{};
    readingBack_ = false;
    if (!window_.valid) return Check(5, 0x2C02);
    if (feeder_.empty() && !next_) return Check(0, 0x8003);
    if (profile_.ppm > 0) {
        // The rate counts sides: at 60 a minute a simplex sheet starts at least 1000000
        // microseconds after the last one, a duplex sheet 2000000. Time is taken from the start of
        // the previous feed, so a host that reads slowly may not wait at all.
        const auto interval = std::chrono::microseconds(60000000ll * (window_.Duplex() ? 2 : 1) / profile_.ppm);
        std::this_thread::sleep_until(lastFeed_ + interval);
    }
    lastFeed_ = std::chrono::steady_clock::now();
    try {
        Feed();
    } catch (const std::exception& e) {
        ExchangeLog::Instance().Add(profile_.serial, std::string("content-error ") + e.what());
        return Check(4, 0x4404);
    }
    toggleRear_ = false;
    return Reply{};
}

ScannerDevice::Reply ScannerDevice::Release(uint8_t arg)
{
    if (arg == 2) {
        reserved_ = false;
        readingBack_ = false;
        sheet_.reset();
        // The host's next job knows nothing of the sheet's first bytes sent in this one.
        ReturnEarlySheet();
    } else if (arg <= 1 && sheet_) {
        // A warning that no read could carry comes with the release of its sheet.
        Reply r;
        if (const std::optional<Sense> warning = TakeReleaseWarning(*sheet_)) {
            r.check = true;
            r.sense = *warning;
        }
        // Duplex modes 4 and 5 read the rear as a page of its own without a new reserve.
        const bool rearWaits = window_.Duplex() && (profile_.duplexMode == 4 || profile_.duplexMode == 5) &&
                               sheet_->front.Exhausted() && !sheet_->rear.Exhausted();
        // While the rear waits the sheet stays, and ReadImage picks the rear because the front is
        // exhausted; the release after the rear page drops it.
        if (!rearWaits) sheet_.reset();
        return r;
    }
    return Reply{};
}

// Chooses the stream for this transfer, reads it and, in duplex mode 2, may fill the rest with the
// next sheet. An interleaved sheet has one stream. Otherwise a simplex window reads the front,
// modes 4 to 6 send the whole front and then the rear, and the remaining modes alternate, front
// first.
ScannerDevice::Reply ScannerDevice::ReadImage(uint32_t length)
{
    if (!sheet_) return Check(5, 0x2C02);
    if (profile_.delayMicros) std::this_thread::sleep_for(std::chrono::microseconds(profile_.delayMicros));
    SheetStreams& s = *sheet_;
    SideStream* side = &s.front;
    const uint8_t mode = static_cast<uint8_t>(profile_.duplexMode);
    if (s.useInterleaved) {
        side = &s.interleaved;
    } else if (window_.Duplex()) {
        if (mode == 4 || mode == 5 || mode == 6) {
            side = s.front.Exhausted() ? &s.rear : &s.front;
        } else {
            side = toggleRear_ ? &s.rear : &s.front;
            SideStream* other = toggleRear_ ? &s.front : &s.rear;
            // In mode 7 the longer side goes on alone: once the front is exhausted, its turns go
            // to the rear as well.
            if (mode == 7 && side->Exhausted() && !other->Exhausted()) side = other;
            toggleRear_ = !toggleRear_;
        }
    }
    SideRead rr = ReadSide(*side, length);
    // Duplex mode 2 starts the next sheet in the rest of the transfer that ended a page.
    if (s.useInterleaved && mode == 2 && rr.endsPage && rr.sense.values.info < length) {
        PrepareNext();
        if (next_) {
            SideStream& n = next_->interleaved;
            const size_t valid = rr.sense.values.info;
            // With 65536 bytes asked for, 40000 valid and a next sheet of 20000, take is 20000 and
            // the last 5536 bytes are filler.
            const size_t take = std::min<size_t>(length - valid, n.end);
            // This transfer raises the page end, and the host takes its whole rest as the
            // next sheet's bytes: no end-of-file mark of that sheet can lie in the rest.
            if (PieceEndBefore(n, take)) {
                ExchangeLog::Instance().Add(profile_.serial,
                                            "content-error duplex mode 2 cannot start a sheet whose first piece ends "
                                            "inside the transfer that ended the sheet before");
                return Check(4, 0x4404);
            }
            InPipe::Message m;
            if (valid > 0) m.push_back({side->data, side->pos - valid, valid});
            if (take > 0) m.push_back({n.data, 0, take});
            // Feed later hands this sheet over as it stands, so its first read goes on behind the
            // bytes sent here.
            n.pos = take;
            AppendFiller(m, length - valid - take);
            rr.data = std::move(m);
        }
    }
    // Read 0x0043 reports this page, even after its sheet is released. It is the side just read,
    // not the next sheet begun above.
    lastImage_ = side->image;
    Reply r;
    r.image = std::move(rr.data);
    r.check = rr.check;
    r.sense = rr.sense;
    r.disconnect = rr.disconnect;
    r.raise = rr.raise;
    return r;
}

ScannerDevice::Reply ScannerDevice::Read(uint16_t code, uint32_t length, uint16_t ctrl)
{
    if (!KnownCode(code)) return Check(5, 0x2600);
    Reply r;
    if (ImprinterUnit::Handles(code)) {
        if (profile_.older || (r.data = imprinter_.Read(code, ctrl, length)).empty()) return Check(5, 0x2600);
        return r;
    }
    switch (code) {
    case 0x0000: return ReadImage(length);
    case 0x0043: {
        const SenseValues image = ReportedImage(profile_.imageValues, lastImage_);
        r.data = ShortRecord(ctrl, 36);
        PutBe32(&r.data[4], image.width);
        PutBe32(&r.data[8], image.height);
        PutBe32(&r.data[12], image.size);
        PutBe16(&r.data[16], image.dri);
        PutBe32(&r.data[18], image.bytesPerLine);
        PutBe32(&r.data[22], image.scanMode);
        return r;
    }
    case 0x0060: {
        r.data = ShortRecord(ctrl, 36);
        const uint32_t w = window_.valid ? window_.pixels : kCalWidthDefault;
        // The field has 16 bits: 70000 pixels are reported as 65535 instead of wrapping to 4464.
        PutBe16(&r.data[4], std::min<uint32_t>(w, 0xFFFF));
        r.data[6] = 1;
        r.data[7] = kCalLines;
        r.data[8] = profile_.calibrationNeeded ? 0 : 3;
        r.data[9] = profile_.calibrationFlags;
        for (int c = 0; c < 3; ++c) PutBe16(&r.data[13 + 2 * c], profile_.calibrationTargets[c]);
        return r;
    }
    case 0x0061: case 0x0062:
        r.data.assign(length, kCalSample);
        if (length >= 5) {
            PutBe16(&r.data[0], ctrl);
            r.data[2] = 1;
            r.data[3] = r.data[4] = 0;
        }
        return r;
    case 0x0069: r.data = nvm_.Block(ctrl); return r;
    case 0x008B:
        r.data = ShortRecord(ctrl, 132);
        r.data[3] = 0x84;
        std::memcpy(&r.data[4], lumaTable_, 64);
        std::memcpy(&r.data[68], chromaTable_, 64);
        return r;
    case 0x006D: r.data = service_.CalibrationProgress(ctrl); return r;
    case 0x006F: r.data = service_.CalibrationPasses(ctrl); return r;
    case 0x0099: r.data = service_.RawDataResult(ctrl); return r;
    case 0x009A: r.data = ServiceState::RawImageData(length); return r;
    case 0x009C: r.data = service_.UltraSonicData(ctrl, length); return r;
    case 0x009B: {
        r.data.assign(length, inquiry_.size() > 103 ? inquiry_[103] : 0xFF);
        // A colour window repeats the three inquiry bytes from 103 on. Bytes left over at the end
        // keep the first fill: of 8 bytes, the last two hold inquiry byte 103.
        if (window_.Colour() && inquiry_.size() > 105)
            for (size_t i = 0; i + 2 < r.data.size(); i += 3) std::memcpy(&r.data[i], &inquiry_[103], 3);
        return r;
    }
    case 0x00A0:
        r.data = ShortRecord(ctrl, 5);
        if (warmPolls_ > 0) {
            // Warming up is counted in reads, not in time: with 2 polls set, two reads answer 2
            // and the third gives the lamp state.
            --warmPolls_;
            r.data[4] = 2;
        } else {
            r.data[4] = lampState_;
        }
        return r;
    case 0x00B2:
        r.data = ShortRecord(ctrl, 7);
        r.data[4] = static_cast<uint8_t>(profile_.duplexMode);
        PutBe16(&r.data[5], profile_.demux);
        return r;
    default:
        break;
    }
    if (code >= 0x0100 && code <= 0x010F) {
        // Tags are numbered from 1, so 0x0100 is tag 1 and 0x010F is tag 16.
        r.data = nvm_.ReadTag(code - 0x0100 + 1, ctrl, length);
        if (r.data.empty()) return Check(5, 0x2600);
        return r;
    }
    r.data = ShortRecord(ctrl, length);
    return r;
}

ScannerDevice::Reply ScannerDevice::Send(uint16_t code, const uint8_t* d, size_t n)
{
    if (!KnownCode(code)) return Check(5, 0x2600);
    if (ImprinterUnit::Handles(code)) {
        std::string text;
        if (profile_.older || !imprinter_.Send(code, d, n, &text)) return Check(5, 0x2600);
        ExchangeLog::Instance().Add(profile_.serial, text);
        return Reply{};
    }
    switch (code) {
    case 0x0081:
        // A record that is too short or has an index above 2 is dropped, yet the command still
        // ends with good status.
        if (n >= 8 && d[6] < 3) gamma_[d[6]].assign(d + 8, d + n);
        break;
    case 0x0082: gains_.assign(d, d + n); break;
    case 0x0060: service_.StartCalibration(); break;
    case 0x0093:
        if (!service_.ControlRawData(d, n)) return Check(5, 0x2600);
        break;
    case 0x009A: {
        std::string note;
        if (!service_.SendImageDescription(d, n, &note)) return Check(5, 0x2600);
        ExchangeLog::Instance().Add(profile_.serial, note);
        break;
    }
    case 0x0000: service_.SendImageBytes(d, n); break;
    case 0x0085:
        if (!nvm_.WriteBlock(d, n)) return Check(5, 0x2600);
        break;
    case 0x008B:
        // Four leading bytes and two tables of 64 make 132. A shorter record changes neither table
        // and is not refused.
        if (n >= 132) {
            std::memcpy(lumaTable_, d + 4, 64);
            std::memcpy(chromaTable_, d + 68, 64);
            tablesSet_ = true;
        }
        break;
    case 0x00A0:
        // Other values leave the lamp as it is, and warming-up polls still pending are answered
        // first.
        if (n >= 5 && d[4] == 1) lampState_ = 1;
        break;
    case 0x00FF:
        reserved_ = false;
        sheet_.reset();
        break;
    default:
        // The range test comes first, so WriteTag sees tags 1 to 16, and other known codes are
        // accepted without effect.
        if (code >= 0x0100 && code <= 0x010F && !nvm_.WriteTag(code - 0x0100 + 1, d, n)) return Check(5, 0x2600);
        break;
    }
    return Reply{};
}

}  // namespace pelvox::emulator
