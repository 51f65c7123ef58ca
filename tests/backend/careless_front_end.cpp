// The careless front end (see careless_front_end.h).
#include "tests/backend/careless_front_end.h"

#include <dlfcn.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "backend/backend_records.h"
#include "backend/binding/library_binding.h"
#include "backend/sane/sane_entry_points.h"
#include "tests/emulator/emulator_control.h"

namespace careless {
namespace {

// A feeder of one inch square (its least) keeps every page small, at any resolution and
// area a sequence sets; duplex sheets serve every feeder source.
const char kProfile[] =
    "device serial=PVXCARELESS-1 bus=1 address=5\n"
    "inquiry 25=0x01 26=0x2C 28=0x01 29=0x2C\n"
    "sheets count=40 sides=duplex front=pattern rear=pattern salt=11\n";

// SetOption takes a reported info bit outside this mask for a fault, so a flag the backend newly
// reports has to be added here.
constexpr SANE_Int kKnownInfo = SANE_INFO_INEXACT | SANE_INFO_RELOAD_OPTIONS | SANE_INFO_RELOAD_PARAMS;
constexpr size_t kTraceLines = 24;

// Each of the three scanning entry points calls this before sane_pelvox_adv_init.
void Prepare()
{
    // The libraries the backend loads come loaded from the parent (PreloadLibraries): the
    // loader's records of a library first loaded here would outlive sane_exit.
    setenv("SANE_CONFIG_DIR", MODEL_FILE_DIR, 1);
    g_LibraryFolders[0] = DRIVER_DIR;
    g_LibraryFolders[1] = VELTRO_DIR;
}

// The SANE statuses run without a gap from GOOD, 0, to ACCESS_DENIED, 11, so two comparisons cover
// them.
bool InEnum(SANE_Status st) { return st >= SANE_STATUS_GOOD && st <= SANE_STATUS_ACCESS_DENIED; }

bool SameParameters(const SANE_Parameters& p, const SANE_Parameters& q)
{
    return p.format == q.format && p.last_frame == q.last_frame && p.bytes_per_line == q.bytes_per_line &&
           p.pixels_per_line == q.pixels_per_line && p.lines == q.lines && p.depth == q.depth;
}

// last_frame is left out of the text: when a fault shows two equal texts, that field alone
// differs.
std::string ParametersText(const SANE_Parameters& p)
{
    char text[128];
    std::snprintf(text, sizeof text, "format %d depth %d %d x %d, %d bytes a line", p.format, p.depth,
                  p.pixels_per_line, p.lines, p.bytes_per_line);
    return text;
}

// What a page's parameters must hold for a front end to read it.
bool UsableParameters(const SANE_Parameters& p)
{
    const int channels = p.format == SANE_FRAME_RGB ? 3 : 1;
    // A line may be padded but not short: 101 pixels at depth 1 need 101 bits, so 13 bytes (104
    // bits) pass and 12 bytes (96 bits) do not. The product is taken in 64 bits because a wild
    // parameter could overflow an int. A line count of zero or below, SANE's "unknown length"
    // included, is refused.
    return (p.format == SANE_FRAME_GRAY || p.format == SANE_FRAME_RGB) && (p.depth == 1 || p.depth == 8) &&
           p.pixels_per_line > 0 && p.lines > 0 &&
           int64_t{p.bytes_per_line} * 8 >= int64_t{p.pixels_per_line} * p.depth * channels;
}

// Reads the started page to its end in blocks of one size.
CleanPage ReadWhole(SANE_Handle h, SANE_Status started)
{
    CleanPage page{};
    // A page that never started keeps its start status here, with no bytes and a zero hash. A
    // whole page ends with SANE_STATUS_EOF, so callers must compare with that and not with GOOD.
    page.end = started;
    if (started != SANE_STATUS_GOOD)
        return page;
    sane_pelvox_adv_get_parameters(h, &page.parameters);
    // The hash is 64-bit FNV-1a, fed byte by byte across the blocks: it depends on the order of
    // the bytes but not on how the reads divide them.
    page.hash = 14695981039346656037ull;
    std::vector<SANE_Byte> block(32768);
    SANE_Int length = 0;
    // The first status other than GOOD ends the loop and stays in page.end, whether it is the end
    // of the page or a failure halfway through.
    while ((page.end = sane_pelvox_adv_read(h, block.data(), static_cast<SANE_Int>(block.size()), &length)) ==
           SANE_STATUS_GOOD) {
        for (SANE_Int i = 0; i < length; ++i)
            page.hash = (page.hash ^ block[static_cast<size_t>(i)]) * 1099511628211ull;
        page.bytes += static_cast<uint64_t>(length);
    }
    return page;
}

SANE_Status SetByName(SANE_Handle h, const char* name, void* value)
{
    // Option 0 holds the option count, so the search starts at 1. It has no upper bound of its
    // own: the null descriptor past the last option ends it with INVAL. Descriptors without a name
    // are passed over.
    for (SANE_Int i = 1;; ++i) {
        const SANE_Option_Descriptor* d = sane_pelvox_adv_get_option_descriptor(h, i);
        if (!d)
            return SANE_STATUS_INVAL;
        if (d->name && std::strcmp(d->name, name) == 0)
            return sane_pelvox_adv_control_option(h, i, SANE_ACTION_SET_VALUE, value, nullptr);
    }
}

// A fresh handle of an initialised backend, with a full feeder; the status of the step
// that failed.
SANE_Status OpenFresh(SANE_Handle* h)
{
    *h = nullptr;
    // Loading the profile again before the device list is read fills the feeder, whatever earlier
    // scans took from it.
    if (!pelvox::emulator_control::LoadProfile(kProfile))
        return SANE_STATUS_IO_ERROR;
    const SANE_Device** list = nullptr;
    const SANE_Status listed = sane_pelvox_adv_get_devices(&list, SANE_FALSE);
    if (listed != SANE_STATUS_GOOD)
        return listed;
    // An empty list gives INVAL, so a caller can tell it from an open that worked; *h is null in
    // that case.
    return list && list[0] ? sane_pelvox_adv_open(list[0]->name, h) : SANE_STATUS_INVAL;
}

// The clean page on the open handle, which is closed after it.
CleanPage CleanPageOn(SANE_Handle h)
{
    CleanPage page{};
    char mode[] = "Color";
    char source[] = "ADF Front";
    // SANE_FIX makes 16.16 fixed-point words: 20 becomes 20 * 65536 = 1310720.
    SANE_Word dpi = 100, width = SANE_FIX(20), length = SANE_FIX(15);
    // The braces evaluate the sets from left to right, and all five run even when one is refused;
    // the last refusal is the one kept in page.end. With any refusal no scan is started, so a page
    // at wrong settings cannot pass for the clean one.
    for (SANE_Status st : {SetByName(h, "mode", mode), SetByName(h, "source", source),
                           SetByName(h, "resolution", &dpi), SetByName(h, "br-x", &width),
                           SetByName(h, "br-y", &length)})
        if (st != SANE_STATUS_GOOD)
            page.end = st;
    if (page.end == SANE_STATUS_GOOD)
        page = ReadWhole(h, sane_pelvox_adv_start(h));
    // The cancel ends the job after a whole page as well as after a failed one, and the close
    // follows in every case, so the caller must not use the handle again.
    sane_pelvox_adv_cancel(h);
    sane_pelvox_adv_close(h);
    return page;
}

// The clean page on a fresh handle of an initialised backend; its status tells what
// failed first.
CleanPage CleanPageOnFreshHandle()
{
    SANE_Handle h = nullptr;
    const SANE_Status opened = OpenFresh(&h);
    if (opened != SANE_STATUS_GOOD) {
        CleanPage page{};
        page.end = opened;
        return page;
    }
    return CleanPageOn(h);
}

// The entry points that take a handle, each as a front end calls it, and what it answers
// for a handle that is not the open one. Those that answer no status answer GOOD here:
// what shows that they did nothing is the open scanner's next page.
struct HandleEntry {
    const char* name;
    // A plain function pointer: only lambdas that capture nothing fit into the table.
    SANE_Status (*call)(SANE_Handle h);
    SANE_Status refused;
};

// The entry point answers a pointer, so a descriptor given for a foreign handle becomes GOOD,
// which differs from the INVAL expected in the table.
SANE_Status DescriptorOfOptionZero(SANE_Handle h)
{
    return sane_pelvox_adv_get_option_descriptor(h, 0) ? SANE_STATUS_GOOD : SANE_STATUS_INVAL;
}

SANE_Status GetOptionZero(SANE_Handle h)
{
    SANE_Word count = 0;
    return sane_pelvox_adv_control_option(h, 0, SANE_ACTION_GET_VALUE, &count, nullptr);
}

SANE_Status SetResolution(SANE_Handle h)
{
    SANE_Word dpi = 200;
    return sane_pelvox_adv_control_option(h, OPT_RESOLUTION, SANE_ACTION_SET_VALUE, &dpi, nullptr);
}

SANE_Status GetParameters(SANE_Handle h)
{
    SANE_Parameters p{};
    return sane_pelvox_adv_get_parameters(h, &p);
}

SANE_Status ReadSome(SANE_Handle h)
{
    SANE_Byte block[256];
    // Starting at -1 makes a refusal that leaves the length untouched count like one that reports
    // bytes: both come back as GOOD and so miss the expected INVAL.
    SANE_Int length = -1;
    const SANE_Status st = sane_pelvox_adv_read(h, block, sizeof block, &length);
    // Bytes handed out with a refusal are no refusal.
    return st != SANE_STATUS_GOOD && length != 0 ? SANE_STATUS_GOOD : st;
}

// The comma runs the void call first and then yields GOOD, so this answer says nothing about
// whether the call did harm.
SANE_Status CancelOn(SANE_Handle h) { return sane_pelvox_adv_cancel(h), SANE_STATUS_GOOD; }
SANE_Status CloseOn(SANE_Handle h) { return sane_pelvox_adv_close(h), SANE_STATUS_GOOD; }

SANE_Status SelectFd(SANE_Handle h)
{
    SANE_Int fd = -1;
    return sane_pelvox_adv_get_select_fd(h, &fd);
}

// ForeignCall draws a row by its index, so adding or removing one changes what a sequence number
// replays. RunForeignHandleRows goes through all rows.
const HandleEntry kHandleEntries[] = {
    {"sane_get_option_descriptor", DescriptorOfOptionZero, SANE_STATUS_INVAL},
    {"sane_control_option get", GetOptionZero, SANE_STATUS_INVAL},
    {"sane_control_option set", SetResolution, SANE_STATUS_INVAL},
    {"sane_get_parameters", GetParameters, SANE_STATUS_INVAL},
    {"sane_start", [](SANE_Handle h) { return sane_pelvox_adv_start(h); }, SANE_STATUS_INVAL},
    {"sane_read", ReadSome, SANE_STATUS_INVAL},
    {"sane_cancel", CancelOn, SANE_STATUS_GOOD},
    {"sane_set_io_mode", [](SANE_Handle h) { return sane_pelvox_adv_set_io_mode(h, SANE_FALSE); }, SANE_STATUS_INVAL},
    {"sane_get_select_fd", SelectFd, SANE_STATUS_INVAL},
    {"sane_close", CloseOn, SANE_STATUS_GOOD},
};

// A pointer no open handed out, to memory that holds no scanner.
SANE_Handle NeverOpened()
{
    // The 65536 bytes are static, so the address is the same at each call, and they are refilled
    // each time, so a write through the pointer does not carry over to the next call.
    static unsigned char garbage[1 << 16];
    std::memset(garbage, 0x5A, sizeof garbage);
    return garbage;
}

// A block of exactly the bytes a value needs, so that a write past it stops the run.
struct Block {
    std::vector<char> bytes;
    // An empty vector's data() need not be null, so the null pointer for "no value" is made here.
    void* data() { return bytes.empty() ? nullptr : bytes.data(); }
};

// One run of calls drawn from a seeded generator: with the same standard library and the same
// answers from the backend, a number replays the same calls. The members mirror the state the
// backend should be in, each step compares its answers with them, and the first mismatch ends the
// run.
class Sequence {
public:
    explicit Sequence(uint64_t number) : random_(number) {}

    void Run(SequenceRecord* record)
    {
        const int calls = Pick(20, 200);
        // record->calls counts steps, including the one that found the fault. A step can make
        // several SANE calls: Start also asks for the parameters, and SetOption may read the value
        // back.
        for (record->calls = 0; record->calls < calls && fault_.empty(); ++record->calls)
            Step();
        // Then the clean page, on a fresh handle of the backend as the sequence left it.
        if (handle_)
            Call("sane_close", [&] { sane_pelvox_adv_close(handle_); return SANE_STATUS_GOOD; });
        handle_ = nullptr;
        // A run can end on an exit or a refused init, so the backend is initialised again only
        // where needed; a second sane_init on a live backend is avoided.
        if (!initialised_ && Call("sane_init", [] { return sane_pelvox_adv_init(nullptr, nullptr); }) != SANE_STATUS_GOOD)
            Fail("sane_init refused");
        // This also runs after a fault. Its calls do not go through Call, so they add nothing to
        // the trace.
        record->clean = CleanPageOnFreshHandle();
        sane_pelvox_adv_exit();
        // A fault too long for the record is cut off but still terminated; an empty text means
        // that no fault was found.
        std::snprintf(record->fault, sizeof record->fault, "%s", fault_.c_str());
    }

private:
    // Both ends are included, and low must not exceed high, so callers check for empty lists and a
    // zero option count first.
    int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
    bool OneIn(int n) { return Pick(1, n) == 1; }

    template <typename F>
    SANE_Status Call(const std::string& what, F call)
    {
        // The entry goes in before the call and gets its status after it. The callable must
        // therefore not use Call itself, or the status would land on the wrong line.
        trace_.push_back(what);
        if (trace_.size() > kTraceLines)
            trace_.pop_front();
        // Printed before the call, so that if the call crashes or hangs, the last line on stderr
        // names it.
        std::fprintf(stderr, "careless: %s\n", what.c_str());
        const SANE_Status st = call();
        trace_.back() += " -> " + std::to_string(st);
        if (!InEnum(st))
            Fail(what + " answered status " + std::to_string(st) + ", outside the SANE_Status enum");
        return st;
    }

    void Fail(const std::string& why)
    {
        // Only the first fault is kept, with the trace as it stood then; what follows may be no
        // more than its consequence.
        if (!fault_.empty())
            return;
        fault_ = why + "\n  the calls up to it:";
        for (const std::string& line : trace_)
            fault_ += "\n    " + line;
    }

    using Action = void (Sequence::*)();
    struct Weighted {
        int weight;
        Action action;
    };

    void PickFrom(const Weighted* table, size_t size)
    {
        int total = 0;
        for (size_t i = 0; i < size; ++i)
            total += table[i].weight;
        // The drawn number is reduced by each weight until it reaches zero or less. With kNoHandle
        // the total is 12: drawing 10 leaves 8 after GetDevices, 1 after Open and 0 at Exit, which
        // is called. So 1 to 2 list, 3 to 9 open, 10 exits and 11 to 12 make a foreign call.
        int p = Pick(1, total);
        for (size_t i = 0; i < size; ++i)
            if ((p -= table[i].weight) <= 0)
                return (this->*table[i].action)();
    }

    // What a front end calls next: sane_init first; without a handle, a look at the list, an
    // open or the exit; with one, anything.
    void Step()
    {
        static constexpr Weighted kNoHandle[] = {
            {2, &Sequence::GetDevices}, {7, &Sequence::Open}, {1, &Sequence::Exit}, {2, &Sequence::ForeignCall}};
        // The weights add up to 103, so about 27 steps in 100 read and fewer than 1 exits.
        // Changing a weight or the order changes what each sequence number replays.
        static constexpr Weighted kWithHandle[] = {
            {10, &Sequence::GetOption}, {24, &Sequence::SetOption},  {2, &Sequence::OtherAction},
            {5, &Sequence::Descriptor}, {7, &Sequence::Parameters},  {9, &Sequence::Start},
            {28, &Sequence::Read},      {4, &Sequence::Cancel},      {3, &Sequence::IoCalls},
            {2, &Sequence::GetDevices}, {2, &Sequence::Open},        {3, &Sequence::Close},
            {1, &Sequence::Exit},       {3, &Sequence::ForeignCall}};
        // A refused sane_init leaves initialised_ false, so the next step simply tries it again.
        if (!initialised_)
            Init();
        else if (!handle_)
            PickFrom(kNoHandle, std::size(kNoHandle));
        else
            PickFrom(kWithHandle, std::size(kWithHandle));
    }

    void Init()
    {
        SANE_Int version = 0;
        const bool asked = OneIn(2);
        initialised_ = Call("sane_init", [&] { return sane_pelvox_adv_init(asked ? &version : nullptr, nullptr); }) ==
                       SANE_STATUS_GOOD;
    }

    void Exit()
    {
        Call(handle_ ? "sane_exit with the handle open" : "sane_exit", [] {
            sane_pelvox_adv_exit();
            return SANE_STATUS_GOOD;
        });
        initialised_ = false;
        // sane_exit closes the open handle too, so from here on it serves ForeignCall as a closed
        // one. With none open, the handle closed earlier is kept.
        if (handle_)
            closed_ = handle_;
        handle_ = nullptr;
        page_ = false;
        names_.clear();
    }

    void GetDevices()
    {
        const SANE_Device** list = nullptr;
        if (Call("sane_get_devices", [&] { return sane_pelvox_adv_get_devices(&list, OneIn(2)); }) != SANE_STATUS_GOOD)
            return;
        // The names are copied because the backend's list is valid only until the next
        // sane_get_devices or sane_exit. A refused call leaves the earlier names in place.
        names_.clear();
        for (size_t i = 0; list && list[i]; ++i) {
            const SANE_Device& d = *list[i];
            if (!d.name || !d.vendor || !d.model || !d.type)
                Fail("a listed device with a string missing");
            else
                names_.emplace_back(d.name);
        }
        if (!list)
            Fail("sane_get_devices answered success without a list");
    }

    void Open()
    {
        std::string name;
        // One draw in four takes the first device, one a fixed name whose bus and address are not
        // the profile's, and two a listed name, or the first device while no list has been read. A
        // refusal is no fault for any of them.
        const int p = Pick(1, 4);
        if (p == 1)
            name = "";  // the first device
        else if (p == 2)
            name = "libusb:099:099";
        else
            name = names_.empty() ? "" : names_[static_cast<size_t>(Pick(0, static_cast<int>(names_.size()) - 1))];
        SANE_Handle opened = nullptr;
        // Noted before the call, since a handle given while another is open is a fault whatever
        // the name was.
        const bool again = handle_ != nullptr;
        const SANE_Status st = Call(std::string(again ? "sane_open again \"" : "sane_open \"") + name + "\"",
                                    [&] { return sane_pelvox_adv_open(name.c_str(), &opened); });
        if (st != SANE_STATUS_GOOD)
            return;
        if (again) {
            Fail("a second handle while one is open");
            // The surplus handle is closed at once, and handle_ stays as it was, so that Run still
            // closes the first one.
            sane_pelvox_adv_close(opened);
            return;
        }
        handle_ = opened;
        page_ = false;
        // Option 0 counts the options; it cannot be read within a page.
        optionCount_ = 0;
        // This goes round Call and leaves no trace line. Should it fail with the count still 0,
        // Descriptor would report any descriptor the backend gives.
        sane_pelvox_adv_control_option(handle_, 0, SANE_ACTION_GET_VALUE, &optionCount_, nullptr);
    }

    void Close()
    {
        Call("sane_close", [&] {
            sane_pelvox_adv_close(handle_);
            return SANE_STATUS_GOOD;
        });
        // Kept for ForeignCall. The device names stay, unlike after Exit, because a close does not
        // end the list.
        closed_ = handle_;
        handle_ = nullptr;
        page_ = false;
    }

    // An entry point on a handle that is not the open one: refused, and the open scanner's
    // state (the page under way) as it was.
    void ForeignCall()
    {
        const HandleEntry& entry = kHandleEntries[static_cast<size_t>(Pick(0, static_cast<int>(std::size(kHandleEntries)) - 1))];
        const bool closed = closed_ && OneIn(2);
        const std::string what = std::string(entry.name) +
                                 (!closed ? " on a pointer never opened"
                                          : handle_ ? " on a handle closed before this open" : " on a closed handle");
        // Only the answer is judged here. page_ and the byte counts are left alone on purpose: if
        // the call disturbed the open scanner, a later Read or Parameters step finds the
        // difference.
        if (Call(what, [&] { return entry.call(closed ? closed_ : NeverOpened()); }) != entry.refused)
            Fail(what + " was not refused");
    }

    // Mostly an option of the table; now and then one past either end.
    SANE_Int AnyOption()
    {
        // With 30 options, 19 draws in 20 give 0 to 29, and the rest give -1 or 30 to 1030. A
        // count of zero must take this branch, since Pick(0, -1) has no valid range.
        if (optionCount_ <= 0 || OneIn(20))
            return OneIn(2) ? -1 : optionCount_ + Pick(0, 1000);
        return Pick(0, optionCount_ - 1);
    }

    void Descriptor()
    {
        const SANE_Int count = optionCount_;
        const SANE_Int option = Pick(-2, count + 2);
        const SANE_Option_Descriptor* d = nullptr;
        Call("sane_get_option_descriptor " + std::to_string(option), [&] {
            d = sane_pelvox_adv_get_option_descriptor(handle_, option);
            return SANE_STATUS_GOOD;
        });
        // Given and expected must agree both ways: with 30 options, 0 to 29 need a descriptor,
        // while -2, -1 and 30 to 32 must get null.
        if ((option >= 0 && option < count) != (d != nullptr))
            Fail("the descriptor of option " + std::to_string(option) + (d ? " given" : " missing"));
    }

    void GetOption()
    {
        const SANE_Int option = AnyOption();
        const SANE_Option_Descriptor* d = sane_pelvox_adv_get_option_descriptor(handle_, option);
        Block value;
        const size_t size = d && d->size > 0 ? static_cast<size_t>(d->size) : 0;
        // An option without a size gets either a one-byte block or a null pointer. The fill is not
        // zero, so a terminator found later was written by the backend and not left over from the
        // block.
        if (size > 0 || OneIn(2))
            value.bytes.assign(size > 0 ? size : 1, '\x55');
        const SANE_Status st = Call("get option " + std::to_string(option), [&] {
            return sane_pelvox_adv_control_option(handle_, option, SANE_ACTION_GET_VALUE, value.data(), nullptr);
        });
        if (st == SANE_STATUS_GOOD && d && d->type == SANE_TYPE_STRING && strnlen(value.bytes.data(), size) == size)
            Fail("a string read without its terminator in the option's size");
    }

    SANE_Word AnyWord(const SANE_Range* r)
    {
        // The limits are held in 64 bits, so that one below the minimum and one above the maximum
        // can be formed before they are clamped. For a range of 50 to 600, cases 3 and 4 give 49
        // and 601; two draws in eight fall to the default, a value within the range.
        const int64_t low = r ? r->min : -1000, high = r ? r->max : 1000;
        switch (Pick(1, 8)) {
        case 1: return static_cast<SANE_Word>(low);
        case 2: return static_cast<SANE_Word>(high);
        case 3: return static_cast<SANE_Word>(std::max<int64_t>(low - 1, INT_MIN));
        case 4: return static_cast<SANE_Word>(std::min<int64_t>(high + 1, INT_MAX));
        case 5: return OneIn(2) ? INT_MIN : INT_MAX;
        case 6: return static_cast<SANE_Word>(random_());
        default: return static_cast<SANE_Word>(std::uniform_int_distribution<int64_t>(low, high)(random_));
        }
    }

    std::string AnyText(const SANE_Option_Descriptor& d)
    {
        std::vector<std::string> list;
        if (d.constraint_type == SANE_CONSTRAINT_STRING_LIST && d.constraint.string_list)
            for (const SANE_String_Const* e = d.constraint.string_list; *e; ++e)
                list.emplace_back(*e);
        std::string text = list.empty() ? "x" : list[static_cast<size_t>(Pick(0, static_cast<int>(list.size()) - 1))];
        // Two draws in seven leave the entry as it is. The others cut it to a prefix, possibly
        // empty, change its case, or replace it.
        switch (Pick(1, 7)) {
        case 1: text = text.substr(0, static_cast<size_t>(Pick(0, static_cast<int>(text.size())))); break;
        case 2: for (char& c : text) c = static_cast<char>(toupper(static_cast<unsigned char>(c))); break;
        case 3: for (char& c : text) c = static_cast<char>(tolower(static_cast<unsigned char>(c))); break;
        case 4: text = "no such entry"; break;
        // With its terminator this text is longer than the option's size: for a size of 8 it has 8
        // to 16 letters, hence 9 to 17 bytes.
        case 5: text.assign(static_cast<size_t>(std::max(d.size, 0)) + static_cast<size_t>(Pick(0, 8)), 'G'); break;
        default: break;
        }
        return text;
    }

    // A value for the option: in or out of its constraint, in a block of its own size.
    Block AnyValue(const SANE_Option_Descriptor* d, std::string* what)
    {
        Block value;
        // The empty block becomes a null value pointer. Groups and buttons carry no value, and one
        // draw in fifty tries null on an option that does.
        if (!d || d->type == SANE_TYPE_GROUP || d->type == SANE_TYPE_BUTTON || OneIn(50)) {
            *what = "no value";
            return value;
        }
        if (d->type == SANE_TYPE_STRING) {
            const std::string text = AnyText(*d);
            *what = "\"" + text + "\"";
            // The block is as long as the text and its terminator, not as the option's size, so a
            // backend that copies the full size of a short text reads past its end.
            value.bytes.assign(text.c_str(), text.c_str() + text.size() + 1);
            return value;
        }
        const size_t words = d->size > 0 ? static_cast<size_t>(d->size) / sizeof(SANE_Word) : 1;
        std::vector<SANE_Word> w(words);
        if (d->type == SANE_TYPE_BOOL) {
            // 2 and -1 are no SANE booleans. The backend may refuse them or accept them, but after
            // accepting one it must hold 0 or 1, which ExpectWithinConstraint checks.
            const SANE_Word choices[] = {SANE_FALSE, SANE_TRUE, 2, -1};
            w[0] = choices[Pick(0, 3)];
        } else {
            // Only a range guides the draw; an option with a word list or no constraint gets
            // values around -1000 to 1000.
            const SANE_Range* r = d->constraint_type == SANE_CONSTRAINT_RANGE ? d->constraint.range : nullptr;
            // Half the arrays get a fresh draw for each word, the others one value throughout.
            const bool each = OneIn(2);
            const SANE_Word one = AnyWord(r);
            for (SANE_Word& x : w)
                x = each ? AnyWord(r) : one;
        }
        *what = std::to_string(w[0]) + (words > 1 ? " ..." : "");
        value.bytes.resize(words * sizeof(SANE_Word));
        std::memcpy(value.bytes.data(), w.data(), value.bytes.size());
        return value;
    }

    void SetOption()
    {
        const SANE_Int option = AnyOption();
        const SANE_Option_Descriptor* d = sane_pelvox_adv_get_option_descriptor(handle_, option);
        std::string what;
        Block value = AnyValue(d, &what);
        SANE_Int info = 0;
        // Three sets in four ask for the info word; the rest pass null, which SANE allows.
        const bool asked = OneIn(4) == false;
        const SANE_Status st = Call("set option " + std::to_string(option) + " to " + what, [&] {
            return sane_pelvox_adv_control_option(handle_, option, SANE_ACTION_SET_VALUE, value.data(),
                                                  asked ? &info : nullptr);
        });
        if (st == SANE_STATUS_GOOD && asked && (info & ~kKnownInfo))
            Fail("unknown info bits " + std::to_string(info));
        // Accepted does not mean stored as given, since a backend may round the value. So the
        // value is read back and held against the constraint, and only while no page is under way.
        if (st == SANE_STATUS_GOOD && !page_)
            ExpectWithinConstraint(option);
    }

    // The value an option holds after a set lies within its constraint.
    void ExpectWithinConstraint(SANE_Int option)
    {
        // The descriptor is fetched anew because the set may have changed it, its range or list
        // included.
        const SANE_Option_Descriptor* d = sane_pelvox_adv_get_option_descriptor(handle_, option);
        if (!d || d->size <= 0 || d->type == SANE_TYPE_GROUP || d->type == SANE_TYPE_BUTTON)
            return;
        std::vector<char> value(static_cast<size_t>(d->size));
        // A refused read ends the check without a fault, as there is then no value to judge.
        if (Call("get option " + std::to_string(option), [&] {
                return sane_pelvox_adv_control_option(handle_, option, SANE_ACTION_GET_VALUE, value.data(), nullptr);
            }) != SANE_STATUS_GOOD)
            return;
        const std::string held = "option " + std::to_string(option) + " holds ";
        if (d->type == SANE_TYPE_STRING) {
            if (d->constraint_type != SANE_CONSTRAINT_STRING_LIST)
                return;
            bool listed = false;
            for (const SANE_String_Const* e = d->constraint.string_list; *e; ++e)
                listed = listed || std::strcmp(*e, value.data()) == 0;
            if (!listed)
                Fail(held + "\"" + std::string(value.data()) + "\", not in its list");
            return;
        }
        std::vector<SANE_Word> words(value.size() / sizeof(SANE_Word));
        std::memcpy(words.data(), value.data(), words.size() * sizeof(SANE_Word));
        for (const SANE_Word w : words) {
            // Booleans are checked by value and ranges by their ends. The step of a range and the
            // entries of a word list are not checked.
            if (d->type == SANE_TYPE_BOOL && w != SANE_FALSE && w != SANE_TRUE)
                Fail(held + std::to_string(w) + ", not a boolean");
            else if (d->constraint_type == SANE_CONSTRAINT_RANGE &&
                     (w < d->constraint.range->min || w > d->constraint.range->max))
                Fail(held + std::to_string(w) + ", outside " + std::to_string(d->constraint.range->min) + " to " +
                     std::to_string(d->constraint.range->max));
        }
    }

    // SANE_ACTION_SET_AUTO and an action that does not exist.
    void OtherAction()
    {
        // Call's test that the status lies in the enum is the only one made here; both success and
        // refusal are accepted.
        const SANE_Int option = AnyOption();
        // 3: the one value past the enum's own that its type can hold.
        const SANE_Action action = OneIn(2) ? SANE_ACTION_SET_AUTO : static_cast<SANE_Action>(3);
        SANE_Word scratch[256] = {};
        Call("action " + std::to_string(action) + " on option " + std::to_string(option), [&] {
            return sane_pelvox_adv_control_option(handle_, option, action, scratch, nullptr);
        });
    }

    void Parameters()
    {
        SANE_Parameters p{};
        const bool given = !OneIn(10);
        const SANE_Status st = Call("sane_get_parameters", [&] {
            return sane_pelvox_adv_get_parameters(handle_, given ? &p : nullptr);
        });
        // Outside a page the parameters are only an estimate, so neither the status nor the values
        // are judged.
        if (!page_ || !given)
            return;
        if (st != SANE_STATUS_GOOD)
            Fail("sane_get_parameters failed within a page");
        else if (!SameParameters(p, pageParameters_))
            Fail("the parameters changed within a page: " + ParametersText(p) + ", started with " +
                 ParametersText(pageParameters_));
    }

    void Start()
    {
        // Cleared before the call, because a start within a page gives that page up, and a start
        // that fails leaves none. It is set again only once the new page's parameters have proved
        // usable.
        page_ = false;
        if (Call("sane_start", [&] { return sane_pelvox_adv_start(handle_); }) != SANE_STATUS_GOOD)
            return;
        SANE_Parameters p{};
        if (Call("sane_get_parameters", [&] { return sane_pelvox_adv_get_parameters(handle_, &p); }) != SANE_STATUS_GOOD) {
            Fail("no parameters for a started page");
            return;
        }
        if (!UsableParameters(p)) {
            Fail("a page started with " + ParametersText(p));
            return;
        }
        page_ = true;
        pageParameters_ = p;
        // Multiplied in 64 bits. Read holds the page to this exact total: 100 lines of 300 bytes
        // must hand out 30000 bytes before the end of file.
        pageBytes_ = uint64_t(p.bytes_per_line) * uint64_t(p.lines);
        handedOut_ = 0;
    }

    // A read length of every shape: none, one byte, odd, the page, more than the page.
    SANE_Int AnyLength()
    {
        // The page size is capped at 4194304 bytes, which keeps the block allocated by Read small
        // and the cast to SANE_Int in range.
        const SANE_Int page = page_ ? static_cast<SANE_Int>(std::min<uint64_t>(pageBytes_, 1 << 22)) : 4096;
        switch (Pick(1, 6)) {
        case 1: return 0;
        case 2: return 1;
        case 3: return 2 * Pick(0, 5000) + 1;
        case 4: return page;
        case 5: return page + Pick(1, 4096);
        default: return Pick(2, 65536);
        }
    }

    void Read()
    {
        const SANE_Int max = AnyLength();
        // A read of length 0 still passes a pointer to one real byte.
        std::vector<SANE_Byte> block(static_cast<size_t>(std::max(max, 1)));
        SANE_Int length = -1;
        const SANE_Status st = Call("sane_read " + std::to_string(max), [&] {
            return sane_pelvox_adv_read(handle_, block.data(), max, &length);
        });
        const std::string got = "sane_read " + std::to_string(max) + " answered " + std::to_string(st) +
                                " with length " + std::to_string(length);
        // Any status other than GOOD must come with length 0; starting at -1 shows a length left
        // unset. An end of file must also match the page's total, while other statuses may end a
        // page early.
        if (st != SANE_STATUS_GOOD) {
            if (length != 0)
                Fail(got);
            else if (st == SANE_STATUS_EOF && page_ && handedOut_ != pageBytes_)
                Fail("end of file after " + std::to_string(handedOut_) + " of the page's " +
                     std::to_string(pageBytes_) + " bytes");
            page_ = false;
            return;
        }
        // The order matters: the length is added to the total only after it has proved within the
        // request and a page is under way. With 29000 of 30000 bytes handed out, a further 1000
        // pass and 1001 are a fault.
        if (length < 0 || length > max)
            Fail(got);
        else if (!page_)
            Fail(got + " with no page started");
        else if ((handedOut_ += static_cast<uint64_t>(length)) > pageBytes_)
            Fail(std::to_string(handedOut_) + " bytes handed out of a page of " + std::to_string(pageBytes_));
    }

    void Cancel()
    {
        Call("sane_cancel", [&] {
            sane_pelvox_adv_cancel(handle_);
            return SANE_STATUS_GOOD;
        });
        // From here a read that succeeds, even with no bytes, is a fault until the next start.
        page_ = false;
    }

    void IoCalls()
    {
        if (OneIn(2)) {
            const SANE_Bool nonBlocking = OneIn(2);
            Call("sane_set_io_mode " + std::to_string(nonBlocking),
                 [&] { return sane_pelvox_adv_set_io_mode(handle_, nonBlocking); });
        } else {
            SANE_Int fd = -1;
            Call("sane_get_select_fd", [&] { return sane_pelvox_adv_get_select_fd(handle_, &fd); });
        }
    }

    std::mt19937_64 random_;
    bool initialised_ = false;
    SANE_Handle handle_ = nullptr;
    SANE_Handle closed_ = nullptr;  // the handle closed last
    SANE_Int optionCount_ = 0;
    // Names from the last successful list, emptied by Exit.
    std::vector<std::string> names_;
    bool page_ = false;  // a page started and not yet ended, cancelled or read to its end
    // This and the two byte counts mean something only while page_ is true.
    SANE_Parameters pageParameters_{};
    uint64_t pageBytes_ = 0;
    uint64_t handedOut_ = 0;
    std::deque<std::string> trace_;
    // Empty while all is well; once filled it stops the loop in Run.
    std::string fault_;
};

}  // namespace

// Meant for the parent process, before it starts the children that scan. The handles are dropped
// without dlclose, so the libraries stay loaded, and a failure is not returned to the caller.
void PreloadLibraries()
{
    for (const char* path : {DRIVER_LIBRARY, IMAGE_LIBRARY})
        if (!dlopen(path, RTLD_LAZY | RTLD_LOCAL))
            std::fprintf(stderr, "careless: cannot load %s: %s\n", path, dlerror());
    // The libraries sane_init looks for, where the system has them.
    for (const char* name : {"libusb-1.0.so.0", "libusb-0.1.so.4"})
        dlopen(name, RTLD_LAZY | RTLD_LOCAL);
}

CleanPage ScanCleanPage()
{
    Prepare();
    CleanPage page{};
    page.end = sane_pelvox_adv_init(nullptr, nullptr);
    if (page.end == SANE_STATUS_GOOD)
        page = CleanPageOnFreshHandle();
    // Called even after a refused init, so the page's end status is the only sign of what failed.
    sane_pelvox_adv_exit();
    return page;
}

BatchRecord RunSequences(const uint64_t* numbers, int count)
{
    Prepare();
    BatchRecord batch{};
    // The record's own counter drives the loop, so it is right on return. Numbers beyond kBatch
    // are not run, and callers have to look at batch.sequences to see how many were.
    for (batch.sequences = 0; batch.sequences < count && batch.sequences < kBatch; ++batch.sequences) {
        SequenceRecord& record = batch.each[batch.sequences];
        record.number = numbers[batch.sequences];
        std::fprintf(stderr, "careless: sequence %llu\n", static_cast<unsigned long long>(record.number));
        // Each sequence starts with a full feeder and, as the one before ended in sane_exit, an
        // uninitialised backend. A refused profile costs that sequence only, which is recorded
        // with no calls made.
        if (!pelvox::emulator_control::LoadProfile(kProfile)) {
            std::snprintf(record.fault, sizeof record.fault, "the emulator refused the profile");
            continue;
        }
        Sequence(record.number).Run(&record);
    }
    return batch;
}

// Two pages that failed alike count as the same, so the reference must first be known to have
// ended with SANE_STATUS_EOF.
bool SamePage(const CleanPage& a, const CleanPage& b)
{
    return a.end == b.end && a.bytes == b.bytes && a.hash == b.hash && SameParameters(a.parameters, b.parameters);
}

ForeignRecord RunForeignHandleRows()
{
    // The values index kForeignText, so both must keep the same order.
    enum Foreign { kClosed, kNeverOpened, kClosedBeforeAReopen };
    static const char* const kForeignText[] = {"a closed handle", "a pointer never opened",
                                               "a handle closed before the open of another"};
    Prepare();
    ForeignRecord record{};
    auto fail = [&](const std::string& why) {
        if (record.fault[0] == '\0')
            std::snprintf(record.fault, sizeof record.fault, "%s", why.c_str());
    };
    if (sane_pelvox_adv_init(nullptr, nullptr) != SANE_STATUS_GOOD) {
        fail("sane_init refused");
        return record;
    }
    const CleanPage reference = CleanPageOnFreshHandle();
    if (reference.end != SANE_STATUS_EOF)
        fail("no clean page to begin with: status " + std::to_string(reference.end));
    for (const HandleEntry& entry : kHandleEntries) {
        for (Foreign foreign : {kClosed, kNeverOpened, kClosedBeforeAReopen}) {
            const std::string row = std::string(entry.name) + " on " + kForeignText[foreign];
            // Counted before the opens, so a row whose open fails is counted too: ten entries with
            // three kinds of handle make 30 rows.
            ++record.rows;
            std::fprintf(stderr, "careless: %s\n", row.c_str());
            SANE_Handle first = nullptr, open = nullptr;
            if (OpenFresh(&first) != SANE_STATUS_GOOD) {
                fail(row + ": the first open failed");
                continue;
            }
            SANE_Handle foreignHandle = NeverOpened();
            if (foreign == kNeverOpened) {
                // The handle just opened stays open as the scanner to protect. In the other two
                // cases it is closed and becomes the foreign handle itself, and only
                // kClosedBeforeAReopen opens another.
                open = first;
            } else {
                sane_pelvox_adv_close(first);
                foreignHandle = first;
            }
            if (foreign == kClosedBeforeAReopen && OpenFresh(&open) != SANE_STATUS_GOOD) {
                fail(row + ": the open after the close failed");
                continue;
            }
            const SANE_Status answered = entry.call(foreignHandle);
            if (answered != entry.refused)
                fail(row + ": answered " + std::to_string(answered) + ", not refused");
            // With no scanner open there is none to harm; the next row's opens show the
            // backend whole.
            if (!open)
                continue;
            // For sane_cancel and sane_close this page is the only evidence, as their table
            // functions answer GOOD whatever happens. CleanPageOn also closes the handle, so the
            // next row starts with none open.
            const CleanPage page = CleanPageOn(open);
            if (!SamePage(page, reference))
                fail(row + ": the open scanner's page after it ended with status " + std::to_string(page.end) +
                     " after " + std::to_string(page.bytes) + " bytes");
        }
    }
    sane_pelvox_adv_exit();
    return record;
}

}  // namespace careless
