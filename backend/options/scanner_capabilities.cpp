// Scanner capabilities (see scanner_capabilities.h).
#include "backend/options/scanner_capabilities.h"

#include "backend/backend_globals.h"
#include "backend/options/source_maxima.h"
#include "backend/options/string_lists.h"

namespace {

bool Bit(uint32_t word, int bit) { return (word >> bit) & 1u; }

// Every bit of the mask must be set: 0x80 fails the mask 0xA0 here but passes HasAny.
bool HasAll(uint32_t word, uint32_t bits) { return (word & bits) == bits; }

bool HasAny(uint32_t word, uint32_t bits) { return (word & bits) != 0; }

// A candidate source; its longPage matters only when the source is offered.
struct SourceEntry {
    const char* name;
    source_mode mode;
    bool offered;
    bool longPage;
};

}  // namespace

ScannerFunctions ReadScannerFunctions(const Qorvane_Scanner& s, bool qvApi)
{
    // Zeroed first, so longPage stays false on the QV path, which does not assign it.
    ScannerFunctions f{};
    if (qvApi) {
        const DEVICEABILITY_VER200& a = s.newAbility;
        f.ultrasonic = Bit(a.ScannerCapability0, 0);
        f.powerSaving = Bit(a.ScannerCapability1, 5);
        f.powerOff = Bit(a.ScannerCapability1, 6);
        f.vertOverscan = Bit(a.ScannerCapability1, 20);
        f.horzOverscan = Bit(a.ScannerCapability1, 19);
    } else {
        const SCANNERABILITYEX& a = s.ability_ex;
        f.ultrasonic = Bit(a.ScannerCapability2, 26);
        f.powerSaving = Bit(a.ScannerCapability, 14);
        // Both bits are needed; one alone leaves power-off unsupported.
        f.powerOff = Bit(a.ScannerCapability3, 9) && Bit(a.ScannerCapability3, 11);
        f.vertOverscan = Bit(a.DriverFunctionSupport2, 7);
        f.horzOverscan = Bit(a.ScannerCapability2, 22);
        f.longPage = Bit(a.ScannerCapability, 10);
    }
    return f;
}

SANE_Status BuildSourceList(Qorvane_Device* dev, Qorvane_Scanner* s, bool qvApi)
{
    // The flag is global, so a value left by an earlier scanner has to be cleared before the
    // duplex entry may set it again.
    g_bSupportDuplex = 0;
    SourceEntry entries[6];
    if (qvApi) {
        const uint32_t type = s->newAbility.DeviceType;
        const uint32_t method = s->newAbility.ScanMethod;
        // Automatic needs both bits of 0xA0, while Flatbed needs either. A type of 0x80 therefore
        // offers Flatbed without Automatic, and 0xA0 offers both.
        entries[0] = {"Automatic", QV_AUTOMATIC, HasAll(type, 0xA0), true};
        entries[1] = {"Flatbed", QV_NORMAL, HasAny(type, 0xA0), false};
        entries[2] = {"ADF Duplex", QV_ADF_DUPLEX, HasAny(type, 0x04), true};
        entries[3] = {"ADF Front", QV_ADF, HasAny(method, 0x90), true};
        entries[4] = {"ADF Back", QV_ADF_REAR, HasAny(method, 0x20), true};
        entries[5] = {"Transparence", QV_TRANSPARENT, HasAny(type, 0x08), true};
    } else {
        const uint32_t method = s->ability_ex.ScanMethod;
        const bool duplex = HasAny(method, 0x04);
        entries[0] = {"Automatic", QV_AUTOMATIC, HasAll(method, 0xA0), true};
        entries[1] = {"Flatbed", QV_NORMAL, HasAny(method, 0xA0), false};
        entries[2] = {"ADF Duplex", QV_ADF_DUPLEX, duplex, true};
        // A duplex scanner also offers its single sides unless 0x100 rules out the front or 0x200
        // the back. A method of 0x04 gives Duplex, Front and Back; 0x304 gives Duplex alone.
        entries[3] = {"ADF Front", QV_ADF,
                      HasAny(method, 0x50) || (duplex && !HasAny(method, 0x100)), true};
        entries[4] = {"ADF Back", QV_ADF_REAR, duplex && !HasAny(method, 0x200), true};
        entries[5] = {"Transparence", QV_TRANSPARENT, HasAny(method, 0x08), true};
    }
    // add_source_mode fills the first free slot, so the array order becomes the list order. The
    // six candidates fit the six slots only if the list starts empty. A failed add returns at once
    // and leaves the earlier entries in the list.
    for (const SourceEntry& e : entries) {
        if (!e.offered)
            continue;
        const SANE_Status st = add_source_mode(dev, e.mode, e.name);
        if (st != SANE_STATUS_GOOD)
            return st;
        if (e.mode == QV_ADF_DUPLEX)
            g_bSupportDuplex = 1;
        if (e.longPage)
            s->bSupportLongPageScan = 1;
    }
    return SANE_STATUS_GOOD;
}

SANE_Range OverscanRange(uint16_t attach, uint16_t truncate, uint16_t opticalRes)
{
    SANE_Range r{0, 0, 655};
    // The conversion stops at 2147483647, so negating it cannot overflow. For example, truncating
    // 30 pixels at 300 dpi is 2.54 mm, which gives a minimum of -166461.
    r.min = -UnitsToFixedMm(truncate, opticalRes);
    r.max = UnitsToFixedMm(attach, opticalRes);
    return r;
}
