/* In-process control of the scanner emulator inside the stand-in libusb-1.0.
 *
 * A test that links the stand-in (target usb_standin) calls these directly. A test that
 * links the real libusb at build time and gets the stand-in through LD_LIBRARY_PATH finds
 * them at run time with dlsym(RTLD_DEFAULT, "pelvox_emulator_..."); the C++ helpers at the
 * end of this header do that. */
#ifndef PELVOX_EMULATOR_CONTROL_H
#define PELVOX_EMULATOR_CONTROL_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Replaces every emulated device with those of a profile text (the format of the file that
 * PELVOX_EMULATOR_PROFILE names). Returns 0, or -1 on a parse error (bus unchanged; the
 * reason through pelvox_emulator_last_error). Open handles of earlier devices stay valid. */
int pelvox_emulator_load_profile(const char* profile_text);

/* Reason of the last failed load, or "" after a good one. Valid until the next load. */
const char* pelvox_emulator_last_error(void);

/* Copies the exchange log (NUL-terminated, cut to size) into buf and returns its full
 * length in bytes, like snprintf. buf may be NULL when size is 0. */
size_t pelvox_emulator_log_read(char* buf, size_t size);

/* Empties the exchange log kept in memory (the file named by PELVOX_EMULATOR_LOG stays). */
void pelvox_emulator_log_clear(void);

/* Sheets still in the feeder of the device with this serial number, or -1 when unknown. */
int pelvox_emulator_sheets_left(const char* serial);

/* Matches so far of the fault `index` (from 0, in the profile's order) of the device with
 * this serial number: each command, transfer or mark at which it could fire, let pass or
 * fired; -1 when either is unknown. A fault placed past every match of a job (a large
 * `after`) counts them without firing: its last match is then `after=matches-1`. */
int pelvox_emulator_fault_matches(const char* serial, int index);

/* Queues an 8-byte push-button report on the interrupt endpoint. Returns 0, or -1 when
 * the serial number is unknown. */
int pelvox_emulator_push_button(const char* serial, const unsigned char report[8]);

#ifdef __cplusplus
}

#include <dlfcn.h>

#include <string>

namespace pelvox::emulator_control {

/* Looks an emulator function up in the process; null when the real libusb is loaded. */
template <typename F>
inline F* Find(const char* name) { return reinterpret_cast<F*>(dlsym(RTLD_DEFAULT, name)); }

inline bool Present() { return Find<int(const char*)>("pelvox_emulator_load_profile") != nullptr; }

inline bool LoadProfile(const std::string& text)
{
    auto* f = Find<int(const char*)>("pelvox_emulator_load_profile");
    return f && f(text.c_str()) == 0;
}

inline std::string Log()
{
    auto* f = Find<size_t(char*, size_t)>("pelvox_emulator_log_read");
    if (!f) return {};
    std::string s(f(nullptr, 0) + 1, '\0');
    s.resize(f(&s[0], s.size()));
    return s;
}

inline void ClearLog()
{
    if (auto* f = Find<void()>("pelvox_emulator_log_clear")) f();
}

inline int FaultMatches(const std::string& serial, int index = 0)
{
    auto* f = Find<int(const char*, int)>("pelvox_emulator_fault_matches");
    return f ? f(serial.c_str(), index) : -1;
}

}  // namespace pelvox::emulator_control
#endif

#endif
