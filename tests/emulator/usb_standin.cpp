// The stand-in libusb-1.0: the library's public API (libusb.h) served by the emulated
// bus. Synchronous transfers, descriptors, strings, configuration and interface claims
// behave as the library documents them; the asynchronous and platform calls answer
// harmlessly (LIBUSB_ERROR_NOT_SUPPORTED or no effect). Every blocking wait is bounded.
#include <libusb-1.0/libusb.h>

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <thread>

#include "tests/emulator/emulator_control.h"
#include "tests/emulator/exchange_log.h"
#include "tests/emulator/usb_bus.h"

using pelvox::emulator::BusDevice;
using pelvox::emulator::UsbBus;

namespace {

// Null for a null handle or one without a device, which the callers turn into an error instead of
// following the pointer.
BusDevice* DeviceOf(libusb_device_handle* h) { return h && h->device ? h->device->bus : nullptr; }

// libusb takes a time-out of 0 as "wait for ever"; here it becomes the bus bound, so a test cannot
// hang. With a bound of 5000, 0 and 60000 both give 5000 and 70 stays 70.
unsigned Bound(unsigned timeout)
{
    const unsigned bound = UsbBus::Instance().WaitBound();
    return timeout == 0 || timeout > bound ? bound : timeout;
}

// A time-out fault is a device that does not answer: the transfer waits its time first.
int Answer(int rc, unsigned timeout)
{
    if (rc == LIBUSB_ERROR_TIMEOUT) std::this_thread::sleep_for(std::chrono::milliseconds(Bound(timeout)));
    return rc;
}

// The address includes the direction bit, so 0x81 and 0x01 are different endpoints. The result
// points into the device's own profile.
const pelvox::emulator::EndpointLayout* FindEndpoint(BusDevice* d, unsigned char address)
{
    for (const auto& ep : d->scanner.profile().endpoints)
        if (ep.address == address) return &ep;
    return nullptr;
}

// Lines are filed under the device's serial, so traffic of several devices can be told apart.
void Log(BusDevice* d, const std::string& line)
{
    pelvox::emulator::ExchangeLog::Instance().Add(d->scanner.profile().serial, line);
}

// Serves both the library call and the GET_DESCRIPTOR request, so the two give the same answer. An
// injected descriptor error returns before desc is written.
int FillDeviceDescriptor(BusDevice* d, libusb_device_descriptor* desc)
{
    const auto& p = d->scanner.profile();
    if (p.descriptorError) return p.descriptorError;
    std::memset(desc, 0, sizeof *desc);
    desc->bLength = LIBUSB_DT_DEVICE_SIZE;
    desc->bDescriptorType = LIBUSB_DT_DEVICE;
    desc->bcdUSB = 0x0200;
    desc->bMaxPacketSize0 = 64;
    desc->idVendor = p.vid;
    desc->idProduct = p.pid;
    desc->bcdDevice = 0x0100;
    desc->iManufacturer = 1;
    desc->iProduct = 2;
    // Index 0 is USB's way of saying there is no such string. StringOf applies the same condition
    // to index 3, and the two must stay in step.
    desc->iSerialNumber = p.serialDescriptor ? 3 : 0;
    desc->bNumConfigurations = 1;
    return 0;
}

// Makes the nested structure libusb hands to callers out of four separate allocations.
// libusb_free_config_descriptor takes apart exactly this shape, so a change to one needs the same
// change in the other.
libusb_config_descriptor* BuildConfig(BusDevice* d)
{
    const auto& eps = d->scanner.profile().endpoints;
    auto* config = static_cast<libusb_config_descriptor*>(std::calloc(1, sizeof(libusb_config_descriptor)));
    auto* iface = static_cast<libusb_interface*>(std::calloc(1, sizeof(libusb_interface)));
    auto* alt = static_cast<libusb_interface_descriptor*>(std::calloc(1, sizeof(libusb_interface_descriptor)));
    // The extra element keeps the size above zero for a device without endpoints: calloc may
    // answer a zero size with null, which the check below would take for a lack of memory.
    auto* ends = static_cast<libusb_endpoint_descriptor*>(std::calloc(eps.size() + 1, sizeof(libusb_endpoint_descriptor)));
    // free accepts null, so one path cleans up whichever of the four allocations succeeded.
    if (!config || !iface || !alt || !ends) {
        std::free(config);
        std::free(iface);
        std::free(alt);
        std::free(ends);
        return nullptr;
    }
    for (size_t i = 0; i < eps.size(); ++i) {
        ends[i].bLength = LIBUSB_DT_ENDPOINT_SIZE;
        ends[i].bDescriptorType = LIBUSB_DT_ENDPOINT;
        ends[i].bEndpointAddress = eps[i].address;
        ends[i].bmAttributes = eps[i].attributes;
        // The transfer type sits in the low two bits, so extra bits do not disturb it: 0x42 & 3 is
        // 2, bulk, and 0x03 is interrupt.
        const bool interrupt = (eps[i].attributes & 3) == LIBUSB_TRANSFER_TYPE_INTERRUPT;
        ends[i].wMaxPacketSize = interrupt ? 8 : 512;
        ends[i].bInterval = interrupt ? 10 : 0;
    }
    alt->bLength = LIBUSB_DT_INTERFACE_SIZE;
    alt->bDescriptorType = LIBUSB_DT_INTERFACE;
    alt->bNumEndpoints = static_cast<uint8_t>(eps.size());
    alt->bInterfaceClass = LIBUSB_CLASS_VENDOR_SPEC;
    alt->bInterfaceProtocol = 0xFF;
    alt->endpoint = ends;
    iface->altsetting = alt;
    iface->num_altsetting = 1;
    config->bLength = LIBUSB_DT_CONFIG_SIZE;
    config->bDescriptorType = LIBUSB_DT_CONFIG;
    // The total covers the endpoints too: with three of them it is 9 + 9 + 3 * 7 = 39.
    config->wTotalLength = static_cast<uint16_t>(LIBUSB_DT_CONFIG_SIZE + LIBUSB_DT_INTERFACE_SIZE + LIBUSB_DT_ENDPOINT_SIZE * eps.size());
    config->bNumInterfaces = 1;
    config->bConfigurationValue = d->scanner.profile().configValue;
    // Bit 7 must be set by the USB standard and bit 6 marks a self-powered device. MaxPower below
    // counts in 2 mA units, so 50 means 100 mA.
    config->bmAttributes = 0xC0;
    config->MaxPower = 50;
    config->interface = iface;
    return config;
}

// The wire form of the configuration descriptor, for GET_DESCRIPTOR requests.
std::string ConfigBytes(BusDevice* d)
{
    // These bytes describe the same device as BuildConfig's structure. The two are written
    // separately, so a changed packet size, class or attribute has to be changed in both.
    const auto& eps = d->scanner.profile().endpoints;
    const size_t total = LIBUSB_DT_CONFIG_SIZE + LIBUSB_DT_INTERFACE_SIZE + LIBUSB_DT_ENDPOINT_SIZE * eps.size();
    std::string b;
    b += {LIBUSB_DT_CONFIG_SIZE, LIBUSB_DT_CONFIG, static_cast<char>(total & 0xFF), static_cast<char>(total >> 8), 1,
          static_cast<char>(d->scanner.profile().configValue), 0, static_cast<char>(0xC0), 50};
    b += {LIBUSB_DT_INTERFACE_SIZE, LIBUSB_DT_INTERFACE, 0, 0, static_cast<char>(eps.size()), static_cast<char>(0xFF), 0,
          static_cast<char>(0xFF), 0};
    for (const auto& ep : eps) {
        // Multi-byte fields go out low byte first: a packet size of 512 is 0x0200 and becomes 0
        // then 2, while 8 becomes 8 then 0.
        const bool interrupt = (ep.attributes & 3) == LIBUSB_TRANSFER_TYPE_INTERRUPT;
        b += {LIBUSB_DT_ENDPOINT_SIZE, LIBUSB_DT_ENDPOINT, static_cast<char>(ep.address), static_cast<char>(ep.attributes),
              static_cast<char>(interrupt ? 8 : 0), static_cast<char>(interrupt ? 0 : 2), static_cast<char>(interrupt ? 10 : 0)};
    }
    return b;
}

// The indexes are the ones FillDeviceDescriptor announces. Null means the device has no such
// string, and callers report that as a pipe error.
const std::string* StringOf(BusDevice* d, uint8_t index)
{
    const auto& p = d->scanner.profile();
    switch (index) {
    case 1: return &p.manufacturer;
    case 2: return &p.product;
    case 3: return p.serialDescriptor ? &p.serial : nullptr;
    default: return nullptr;
    }
}

// Clears the caller's pointer as well as returning the error, so code that ignores the result does
// not go on to use or free a stray address.
template <typename T>
int NoDescriptor(T** out, int rc)
{
    if (out) *out = nullptr;
    return rc;
}

// Standard requests a host may send on the default pipe: descriptors and configuration.
int StandardControl(BusDevice* d, uint8_t requestType, uint8_t request, uint16_t value, unsigned char* data,
                    uint16_t length)
{
    // Every descriptor is first collected whole in this string, which can hold zero bytes, and cut
    // to the requested length in one place at the end.
    std::string answer;
    if ((requestType & 0x80) && request == LIBUSB_REQUEST_GET_DESCRIPTOR) {
        // A value of 0x0301 splits into type 3, string, and index 1.
        const uint8_t type = value >> 8, index = value & 0xFF;
        if (type == LIBUSB_DT_DEVICE) {
            libusb_device_descriptor desc;
            if (int rc = FillDeviceDescriptor(d, &desc)) return rc;
            answer.assign(reinterpret_cast<const char*>(&desc), LIBUSB_DT_DEVICE_SIZE);
        } else if (type == LIBUSB_DT_CONFIG) {
            answer = ConfigBytes(d);
        } else if (type == LIBUSB_DT_STRING) {
            if (d->scanner.profile().stringError) return d->scanner.profile().stringError;
            if (index == 0) {
                // String 0 is the table of language IDs. It has a single entry, 0x0409, low byte
                // first.
                answer = {4, LIBUSB_DT_STRING, 0x09, 0x04};
            } else if (const std::string* s = StringOf(d, index)) {
                // The descriptor's length has to fit in one byte: 126 characters give 2 + 2 * 126
                // = 254, and one more would give 256.
                const size_t n = std::min<size_t>(s->size(), 126);
                answer += {static_cast<char>(2 + 2 * n), LIBUSB_DT_STRING};
                // Each character becomes a UTF-16 unit by adding a zero high byte.
                for (size_t i = 0; i < n; ++i) answer += {(*s)[i], 0};
            } else {
                return LIBUSB_ERROR_PIPE;
            }
        } else {
            return LIBUSB_ERROR_PIPE;
        }
        // A request shorter than the descriptor is normal: hosts often read the first 9 bytes of a
        // configuration to learn its total length and then ask again for all of it.
        const size_t n = std::min<size_t>(answer.size(), length);
        if (data) std::memcpy(data, answer.data(), n);
        return static_cast<int>(n);
    }
    if (!(requestType & 0x80) && request == LIBUSB_REQUEST_SET_CONFIGURATION) {
        // libusb_get_configuration reads this value under the same mutex.
        std::lock_guard<std::mutex> lock(d->mutex);
        d->configuration = value;
        return 0;
    }
    if ((requestType & 0x80) && request == LIBUSB_REQUEST_GET_STATUS) {
        if (data) std::memset(data, 0, length);
        // A USB status is two bytes long, so that is the most reported however large the buffer.
        return std::min<int>(length, 2);
    }
    // A device stalls the pipe on a request it does not support, and libusb reports a stall as
    // this error.
    return LIBUSB_ERROR_PIPE;
}

}  // namespace

extern "C" {

int libusb_init(libusb_context** ctx)
{
    // The first call builds the bus and loads its profile, so a bad profile named by the
    // environment is reported on stderr here at the latest.
    UsbBus::Instance();
    if (ctx) {
        *ctx = new (std::nothrow) libusb_context;
        if (!*ctx) return LIBUSB_ERROR_NO_MEM;
    }
    return LIBUSB_SUCCESS;
}

// Devices and handles belong to the bus, not the context, so they survive an exit.
void libusb_exit(libusb_context* ctx) { delete ctx; }

void libusb_set_debug(libusb_context*, int) {}
void libusb_set_log_cb(libusb_context*, libusb_log_cb, int) {}

// Options have no effect but succeed, so a host that sets its log level at start-up carries on.
int libusb_set_option(libusb_context*, enum libusb_option, ...) { return LIBUSB_SUCCESS; }

const struct libusb_version* libusb_get_version(void)
{
    static const libusb_version version = {1, 0, 26, 0, "-pelvox-emulator", "https://libusb.info"};
    return &version;
}

// The one capability claimed is that this query exists. Hotplug is therefore denied, in line with
// the registration call below that refuses it.
int libusb_has_capability(uint32_t capability)
{
    return capability == LIBUSB_CAP_HAS_CAPABILITY ? 1 : 0;
}

// The names also go into the exchange log after "usb-open error=" and "usb-claim error=", so
// changing one changes the log text.
const char* libusb_error_name(int code)
{
    switch (code) {
    case LIBUSB_SUCCESS: return "LIBUSB_SUCCESS";
    case LIBUSB_ERROR_IO: return "LIBUSB_ERROR_IO";
    case LIBUSB_ERROR_INVALID_PARAM: return "LIBUSB_ERROR_INVALID_PARAM";
    case LIBUSB_ERROR_ACCESS: return "LIBUSB_ERROR_ACCESS";
    case LIBUSB_ERROR_NO_DEVICE: return "LIBUSB_ERROR_NO_DEVICE";
    case LIBUSB_ERROR_NOT_FOUND: return "LIBUSB_ERROR_NOT_FOUND";
    case LIBUSB_ERROR_BUSY: return "LIBUSB_ERROR_BUSY";
    case LIBUSB_ERROR_TIMEOUT: return "LIBUSB_ERROR_TIMEOUT";
    case LIBUSB_ERROR_OVERFLOW: return "LIBUSB_ERROR_OVERFLOW";
    case LIBUSB_ERROR_PIPE: return "LIBUSB_ERROR_PIPE";
    case LIBUSB_ERROR_INTERRUPTED: return "LIBUSB_ERROR_INTERRUPTED";
    case LIBUSB_ERROR_NO_MEM: return "LIBUSB_ERROR_NO_MEM";
    case LIBUSB_ERROR_NOT_SUPPORTED: return "LIBUSB_ERROR_NOT_SUPPORTED";
    case LIBUSB_ERROR_OTHER: return "LIBUSB_ERROR_OTHER";
    default: return "**UNKNOWN**";
    }
}

const char* libusb_strerror(int code)
{
    switch (code) {
    case LIBUSB_SUCCESS: return "Success";
    case LIBUSB_ERROR_IO: return "Input/Output Error";
    case LIBUSB_ERROR_INVALID_PARAM: return "Invalid parameter";
    case LIBUSB_ERROR_ACCESS: return "Access denied (insufficient permissions)";
    case LIBUSB_ERROR_NO_DEVICE: return "No such device (it may have been disconnected)";
    case LIBUSB_ERROR_NOT_FOUND: return "Entity not found";
    case LIBUSB_ERROR_BUSY: return "Resource busy";
    case LIBUSB_ERROR_TIMEOUT: return "Operation timed out";
    case LIBUSB_ERROR_OVERFLOW: return "Overflow";
    case LIBUSB_ERROR_PIPE: return "Pipe error";
    case LIBUSB_ERROR_INTERRUPTED: return "System call interrupted (perhaps due to signal)";
    case LIBUSB_ERROR_NO_MEM: return "Insufficient memory";
    case LIBUSB_ERROR_NOT_SUPPORTED: return "Operation not supported or unimplemented on this platform";
    case LIBUSB_ERROR_OTHER: return "Other error";
    default: return "Unknown error";
    }
}

int libusb_setlocale(const char*) { return LIBUSB_SUCCESS; }

// A disconnected device is left out of the list, and an injected list error replaces the whole
// answer. The entries point at the usb member inside each BusDevice, so they need no memory of
// their own and do not end with the list.
ssize_t libusb_get_device_list(libusb_context*, libusb_device*** list)
{
    if (!list) return LIBUSB_ERROR_INVALID_PARAM;
    *list = nullptr;
    UsbBus& bus = UsbBus::Instance();
    if (int rc = bus.ListError()) return rc;
    const std::vector<BusDevice*> present = bus.Present();
    // The extra entry stays null and ends the array, as libusb promises its callers. It also keeps
    // an empty bus from asking calloc for zero bytes.
    auto** out = static_cast<libusb_device**>(std::calloc(present.size() + 1, sizeof(libusb_device*)));
    if (!out) return LIBUSB_ERROR_NO_MEM;
    for (size_t i = 0; i < present.size(); ++i) out[i] = &present[i]->usb;
    *list = out;
    return static_cast<ssize_t>(present.size());
}

// Frees the array and nothing it points to. The flag for dropping references has no meaning here,
// because devices are not counted.
void libusb_free_device_list(libusb_device** list, int) { std::free(list); }

// The bus keeps devices allocated even after a reload, so taking and dropping references has
// nothing to do.
libusb_device* libusb_ref_device(libusb_device* dev) { return dev; }
void libusb_unref_device(libusb_device*) {}

int libusb_get_device_descriptor(libusb_device* dev, struct libusb_device_descriptor* desc)
{
    if (!dev || !desc) return LIBUSB_ERROR_INVALID_PARAM;
    return FillDeviceDescriptor(dev->bus, desc);
}

int libusb_get_config_descriptor(libusb_device* dev, uint8_t index, struct libusb_config_descriptor** config)
{
    if (!dev || !config) return LIBUSB_ERROR_INVALID_PARAM;
    *config = nullptr;
    // The device descriptor announces one configuration, so index 0 is the only one that exists.
    if (index != 0) return LIBUSB_ERROR_NOT_FOUND;
    // The same injected error as for the device descriptor: a profile that sets it breaks both
    // reads.
    if (int rc = dev->bus->scanner.profile().descriptorError) return rc;
    *config = BuildConfig(dev->bus);
    return *config ? LIBUSB_SUCCESS : LIBUSB_ERROR_NO_MEM;
}

int libusb_get_active_config_descriptor(libusb_device* dev, struct libusb_config_descriptor** config)
{
    return libusb_get_config_descriptor(dev, 0, config);
}

// The value is the configuration's own number and not its index: a profile with config=2 is found
// by 2, and then read at index 0.
int libusb_get_config_descriptor_by_value(libusb_device* dev, uint8_t value, struct libusb_config_descriptor** config)
{
    if (!dev || !config) return LIBUSB_ERROR_INVALID_PARAM;
    if (value != dev->bus->scanner.profile().configValue) {
        *config = nullptr;
        return LIBUSB_ERROR_NOT_FOUND;
    }
    return libusb_get_config_descriptor(dev, 0, config);
}

// Works from the innermost block outwards, because each pointer is read from a block that is freed
// after it. The casts are needed since libusb declares these members const.
void libusb_free_config_descriptor(struct libusb_config_descriptor* config)
{
    if (!config) return;
    if (config->interface) {
        if (config->interface->altsetting) std::free(const_cast<libusb_endpoint_descriptor*>(config->interface->altsetting->endpoint));
        std::free(const_cast<libusb_interface_descriptor*>(config->interface->altsetting));
    }
    std::free(const_cast<libusb_interface*>(config->interface));
    std::free(config);
}

// The device is USB 2.0: it has none of the BOS and SuperSpeed descriptors.
int libusb_get_ss_endpoint_companion_descriptor(libusb_context*, const struct libusb_endpoint_descriptor*,
                                                struct libusb_ss_endpoint_companion_descriptor** out)
{
    return NoDescriptor(out, LIBUSB_ERROR_NOT_FOUND);
}
void libusb_free_ss_endpoint_companion_descriptor(struct libusb_ss_endpoint_companion_descriptor*) {}
int libusb_get_bos_descriptor(libusb_device_handle*, struct libusb_bos_descriptor** bos)
{
    return NoDescriptor(bos, LIBUSB_ERROR_PIPE);
}
void libusb_free_bos_descriptor(struct libusb_bos_descriptor*) {}
int libusb_get_usb_2_0_extension_descriptor(libusb_context*, struct libusb_bos_dev_capability_descriptor*,
                                            struct libusb_usb_2_0_extension_descriptor** out)
{
    return NoDescriptor(out, LIBUSB_ERROR_NOT_FOUND);
}
void libusb_free_usb_2_0_extension_descriptor(struct libusb_usb_2_0_extension_descriptor*) {}
int libusb_get_ss_usb_device_capability_descriptor(libusb_context*, struct libusb_bos_dev_capability_descriptor*,
                                                   struct libusb_ss_usb_device_capability_descriptor** out)
{
    return NoDescriptor(out, LIBUSB_ERROR_NOT_FOUND);
}
void libusb_free_ss_usb_device_capability_descriptor(struct libusb_ss_usb_device_capability_descriptor*) {}
int libusb_get_container_id_descriptor(libusb_context*, struct libusb_bos_dev_capability_descriptor*,
                                       struct libusb_container_id_descriptor** out)
{
    return NoDescriptor(out, LIBUSB_ERROR_NOT_FOUND);
}
void libusb_free_container_id_descriptor(struct libusb_container_id_descriptor*) {}

uint8_t libusb_get_bus_number(libusb_device* dev) { return dev ? dev->bus->scanner.profile().bus : 0; }
// The profile has no port of its own, so the device address serves as the port number too.
uint8_t libusb_get_port_number(libusb_device* dev) { return dev ? dev->bus->scanner.profile().address : 0; }
// The path has one element, as for a device plugged straight into a root port. A missing buffer or
// one without room gets the overflow error.
int libusb_get_port_numbers(libusb_device* dev, uint8_t* ports, int length)
{
    if (!dev || !ports || length < 1) return LIBUSB_ERROR_OVERFLOW;
    ports[0] = dev->bus->scanner.profile().address;
    return 1;
}
int libusb_get_port_path(libusb_context*, libusb_device* dev, uint8_t* path, uint8_t length)
{
    return libusb_get_port_numbers(dev, path, length);
}
// Null fits the one-element port path: there is no hub above the device.
libusb_device* libusb_get_parent(libusb_device*) { return nullptr; }
uint8_t libusb_get_device_address(libusb_device* dev) { return dev ? dev->bus->scanner.profile().address : 0; }
// High speed goes with the USB 2.0 version and the 512-byte bulk packets in the descriptors.
int libusb_get_device_speed(libusb_device*) { return LIBUSB_SPEED_HIGH; }

int libusb_get_max_packet_size(libusb_device* dev, unsigned char endpoint)
{
    if (!dev) return LIBUSB_ERROR_INVALID_PARAM;
    const auto* ep = FindEndpoint(dev->bus, endpoint);
    if (!ep) return LIBUSB_ERROR_NOT_FOUND;
    // The same rule as in BuildConfig and ConfigBytes, so a host sees one packet size whichever
    // way it asks.
    return (ep->attributes & 3) == LIBUSB_TRANSFER_TYPE_INTERRUPT ? 8 : 512;
}
int libusb_get_max_iso_packet_size(libusb_device* dev, unsigned char endpoint)
{
    return libusb_get_max_packet_size(dev, endpoint);
}

int libusb_wrap_sys_device(libusb_context*, intptr_t, libusb_device_handle** handle)
{
    if (handle) *handle = nullptr;
    return LIBUSB_ERROR_NOT_SUPPORTED;
}

// Creates a new handle on each call, and several may be open on one device at a time; exclusive
// use comes from claiming the interface. A failed open leaves the caller's handle null.
int libusb_open(libusb_device* dev, libusb_device_handle** handle)
{
    if (!dev || !handle) return LIBUSB_ERROR_INVALID_PARAM;
    *handle = nullptr;
    BusDevice* d = dev->bus;
    // A device can drop off the bus after it was listed, and its old list entry then leads here.
    if (d->scanner.Disconnected()) return LIBUSB_ERROR_NO_DEVICE;
    if (int rc = d->scanner.profile().openError) {
        Log(d, std::string("usb-open error=") + libusb_error_name(rc));
        return rc;
    }
    // The nothrow form returns null, so a lack of memory becomes an error code and no exception
    // crosses the C interface.
    auto* h = new (std::nothrow) libusb_device_handle;
    if (!h) return LIBUSB_ERROR_NO_MEM;
    h->device = dev;
    *handle = h;
    Log(d, "usb-open");
    return LIBUSB_SUCCESS;
}

// Closing also gives up the claim if this handle holds it, so a host that skips the release does
// not block the next one. The handle is deleted and must not be used afterwards.
void libusb_close(libusb_device_handle* handle)
{
    BusDevice* d = DeviceOf(handle);
    if (!d) return;
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        if (d->claimedBy == handle) d->claimedBy = nullptr;
    }
    Log(d, "usb-close");
    delete handle;
}

libusb_device* libusb_get_device(libusb_device_handle* handle) { return handle ? handle->device : nullptr; }

// Tries the first present device with these IDs and no other: if that one cannot be opened the
// answer is null, even when a second match exists.
libusb_device_handle* libusb_open_device_with_vid_pid(libusb_context*, uint16_t vid, uint16_t pid)
{
    for (BusDevice* d : UsbBus::Instance().Present()) {
        if (d->scanner.profile().vid != vid || d->scanner.profile().pid != pid) continue;
        libusb_device_handle* h = nullptr;
        return libusb_open(&d->usb, &h) == 0 ? h : nullptr;
    }
    return nullptr;
}

// Reports the current state, which starts at 0 when the profile leaves the device unconfigured and
// otherwise at the profile's value.
int libusb_get_configuration(libusb_device_handle* handle, int* config)
{
    BusDevice* d = DeviceOf(handle);
    if (!d || !config) return LIBUSB_ERROR_INVALID_PARAM;
    if (d->scanner.Disconnected()) return LIBUSB_ERROR_NO_DEVICE;
    std::lock_guard<std::mutex> lock(d->mutex);
    *config = d->configuration;
    return LIBUSB_SUCCESS;
}

int libusb_set_configuration(libusb_device_handle* handle, int config)
{
    BusDevice* d = DeviceOf(handle);
    if (!d) return LIBUSB_ERROR_INVALID_PARAM;
    if (d->scanner.Disconnected()) return LIBUSB_ERROR_NO_DEVICE;
    std::lock_guard<std::mutex> lock(d->mutex);
    // With config=2 in the profile, 2 is accepted and 1 or 3 is not found. Zero and negative
    // values pass on, since they mean unconfigured.
    if (config > 0 && config != d->scanner.profile().configValue) return LIBUSB_ERROR_NOT_FOUND;
    // A claim held by another handle blocks the change; the caller's own claim does not.
    if (d->claimedBy && d->claimedBy != handle) return LIBUSB_ERROR_BUSY;
    // libusb uses -1 for the unconfigured state, which is stored and read back as 0.
    d->configuration = config < 0 ? 0 : config;
    return LIBUSB_SUCCESS;
}

// Two kinds of refusal can be injected: claimError answers every attempt, while busyClaim hits a
// single one by its number. An attempt stopped by the checks above the lock is not counted.
int libusb_claim_interface(libusb_device_handle* handle, int number)
{
    BusDevice* d = DeviceOf(handle);
    if (!d) return LIBUSB_ERROR_INVALID_PARAM;
    if (d->scanner.Disconnected()) return LIBUSB_ERROR_NO_DEVICE;
    if (int rc = d->scanner.profile().claimError) {
        Log(d, std::string("usb-claim error=") + libusb_error_name(rc));
        return rc;
    }
    if (number != 0) return LIBUSB_ERROR_NOT_FOUND;
    // The lock covers the counter and the owner together, so two threads claiming at once cannot
    // both win. The count starts at 1: a busyClaim of 2 refuses the second attempt and lets the
    // third through, and a busyClaim of 0 leaves the first claims alone.
    std::lock_guard<std::mutex> lock(d->mutex);
    // Another program holds the device for that moment.
    if (++d->claims == d->scanner.profile().busyClaim) {
        Log(d, "usb-claim error=LIBUSB_ERROR_BUSY");
        return LIBUSB_ERROR_BUSY;
    }
    // Another open handle holding the interface keeps it, as the kernel does.
    if (d->claimedBy && d->claimedBy != handle) return LIBUSB_ERROR_BUSY;
    // A repeated claim by the handle that already owns the interface succeeds, as in libusb.
    d->claimedBy = handle;
    return LIBUSB_SUCCESS;
}

// The owner alone can release. Another handle, a second release or a different interface number
// gets "not found" and the claim stays as it was.
int libusb_release_interface(libusb_device_handle* handle, int number)
{
    BusDevice* d = DeviceOf(handle);
    if (!d) return LIBUSB_ERROR_INVALID_PARAM;
    std::lock_guard<std::mutex> lock(d->mutex);
    if (number != 0 || d->claimedBy != handle) return LIBUSB_ERROR_NOT_FOUND;
    d->claimedBy = nullptr;
    return LIBUSB_SUCCESS;
}

// The descriptors declare interface 0 with alternate setting 0 and nothing else, so that is the
// one pair accepted.
int libusb_set_interface_alt_setting(libusb_device_handle* handle, int number, int alt)
{
    if (!DeviceOf(handle)) return LIBUSB_ERROR_INVALID_PARAM;
    return number == 0 && alt == 0 ? LIBUSB_SUCCESS : LIBUSB_ERROR_NOT_FOUND;
}

// There is no halt state to clear; the call just tells known endpoints from unknown ones.
int libusb_clear_halt(libusb_device_handle* handle, unsigned char endpoint)
{
    BusDevice* d = DeviceOf(handle);
    if (!d) return LIBUSB_ERROR_INVALID_PARAM;
    return FindEndpoint(d, endpoint) ? LIBUSB_SUCCESS : LIBUSB_ERROR_NOT_FOUND;
}

// Resets the scanner behind the USB layer. The configuration and the claim kept in BusDevice are
// left alone, so the handle goes on working without a new claim.
int libusb_reset_device(libusb_device_handle* handle)
{
    BusDevice* d = DeviceOf(handle);
    if (!d) return LIBUSB_ERROR_INVALID_PARAM;
    if (d->scanner.Disconnected()) return LIBUSB_ERROR_NO_DEVICE;
    d->scanner.Reset();
    return LIBUSB_SUCCESS;
}

// Streams belong to SuperSpeed bulk endpoints, which this device lacks. A null from the memory
// call below tells hosts to use ordinary buffers.
int libusb_alloc_streams(libusb_device_handle*, uint32_t, unsigned char*, int) { return LIBUSB_ERROR_NOT_SUPPORTED; }
int libusb_free_streams(libusb_device_handle*, unsigned char*, int) { return LIBUSB_ERROR_NOT_SUPPORTED; }
unsigned char* libusb_dev_mem_alloc(libusb_device_handle*, size_t) { return nullptr; }
int libusb_dev_mem_free(libusb_device_handle*, unsigned char*, size_t) { return LIBUSB_ERROR_NOT_SUPPORTED; }

// No kernel driver is ever bound, so detaching has nothing to find. Automatic detaching still
// reports success, because hosts often switch it on before claiming.
int libusb_kernel_driver_active(libusb_device_handle*, int) { return 0; }
int libusb_detach_kernel_driver(libusb_device_handle*, int) { return LIBUSB_ERROR_NOT_FOUND; }
int libusb_attach_kernel_driver(libusb_device_handle*, int) { return LIBUSB_ERROR_NOT_FOUND; }
int libusb_set_auto_detach_kernel_driver(libusb_device_handle*, int) { return LIBUSB_SUCCESS; }

// Transfers can be allocated and freed although submitting them is refused, so a host gets its
// error at the submit call. The packet descriptors follow the structure in the same block, and a
// single free releases both.
struct libusb_transfer* libusb_alloc_transfer(int iso_packets)
{
    if (iso_packets < 0) return nullptr;
    const size_t size = sizeof(libusb_transfer) + sizeof(libusb_iso_packet_descriptor) * static_cast<size_t>(iso_packets);
    auto* t = static_cast<libusb_transfer*>(std::calloc(1, size));
    if (t) t->num_iso_packets = iso_packets;
    return t;
}

// Refusing here means no transfer is ever in flight, which is why cancelling finds nothing and the
// event calls further down have nothing to deliver.
int libusb_submit_transfer(struct libusb_transfer*) { return LIBUSB_ERROR_NOT_SUPPORTED; }
int libusb_cancel_transfer(struct libusb_transfer*) { return LIBUSB_ERROR_NOT_FOUND; }

void libusb_free_transfer(struct libusb_transfer* transfer)
{
    if (!transfer) return;
    // The buffer is released only when the flag hands it over, and it must then come from malloc,
    // as libusb requires.
    if ((transfer->flags & LIBUSB_TRANSFER_FREE_BUFFER) && transfer->buffer) std::free(transfer->buffer);
    std::free(transfer);
}

void libusb_transfer_set_stream_id(struct libusb_transfer*, uint32_t) {}
uint32_t libusb_transfer_get_stream_id(struct libusb_transfer*) { return 0; }

// Splits the default pipe in two: vendor requests towards the device carry scanner commands, and
// the rest is answered as standard USB requests. Injected faults come before both.
int libusb_control_transfer(libusb_device_handle* handle, uint8_t requestType, uint8_t request, uint16_t value,
                            uint16_t index, unsigned char* data, uint16_t length, unsigned int timeout)
{
    (void)index;
    BusDevice* d = DeviceOf(handle);
    if (!d) return LIBUSB_ERROR_INVALID_PARAM;
    if (d->scanner.Disconnected()) return LIBUSB_ERROR_NO_DEVICE;
    // The test needs the vendor bit set and the direction bit clear: 0x40 is a command, while 0xC0
    // and 0x80 are not.
    const bool command = (requestType & LIBUSB_REQUEST_TYPE_VENDOR) == LIBUSB_REQUEST_TYPE_VENDOR &&
                         !(requestType & 0x80);
    // Only a full 12-byte command block is shown to the fault check, so that a fault can depend on
    // the command; other requests pass null.
    const bool block = command && data && length == 12;
    // A fault returns before the scanner sees the request, so the command is not carried out.
    if (int rc = d->scanner.UsbFault("control", block ? data : nullptr)) return Answer(rc, timeout);
    if (command) return d->scanner.ControlOut(requestType, request, data, length);
    return StandardControl(d, requestType, request, value, data, length);
}

int libusb_bulk_transfer(libusb_device_handle* handle, unsigned char endpoint, unsigned char* data, int length,
                         int* transferred, unsigned int timeout)
{
    int dummy = 0;
    // Lets the code below store the count without testing for null each time. It is set to 0
    // first, so an early error does not leave an old count behind.
    if (!transferred) transferred = &dummy;
    *transferred = 0;
    BusDevice* d = DeviceOf(handle);
    // A null buffer is accepted when the length is 0, for an empty transfer.
    if (!d || length < 0 || (!data && length > 0)) return LIBUSB_ERROR_INVALID_PARAM;
    if (!FindEndpoint(d, endpoint)) return LIBUSB_ERROR_NOT_FOUND;
    const bool in = endpoint & LIBUSB_ENDPOINT_IN;
    // The endpoint is checked first, so a transfer to an address the profile does not have never
    // reaches the fault rules.
    if (int rc = d->scanner.UsbFault(in ? "bulk_in" : "bulk_out")) return Answer(rc, timeout);
    // Reading may have to wait for the device to produce data and so gets the bounded time-out;
    // writing is handed over without one.
    if (in) return d->scanner.BulkIn(data, length, transferred, Bound(timeout));
    return d->scanner.BulkOut(data, length, transferred);
}

// Same checks and order as the bulk transfer, but with fault rules of its own and the button
// reports as its data.
int libusb_interrupt_transfer(libusb_device_handle* handle, unsigned char endpoint, unsigned char* data, int length,
                              int* transferred, unsigned int timeout)
{
    int dummy = 0;
    if (!transferred) transferred = &dummy;
    *transferred = 0;
    BusDevice* d = DeviceOf(handle);
    if (!d || length < 0 || (!data && length > 0)) return LIBUSB_ERROR_INVALID_PARAM;
    if (!FindEndpoint(d, endpoint)) return LIBUSB_ERROR_NOT_FOUND;
    if (int rc = d->scanner.UsbFault("interrupt")) return Answer(rc, timeout);
    // Nothing in the scanner takes interrupt output, so the data is dropped and reported as fully
    // sent.
    if (!(endpoint & LIBUSB_ENDPOINT_IN)) {
        *transferred = length;
        return LIBUSB_SUCCESS;
    }
    return d->scanner.InterruptIn(data, length, transferred, Bound(timeout));
}

// Gives the same strings as the GET_DESCRIPTOR request, but as single bytes with a terminating
// zero. The injected string error comes before the index is looked at, so it applies to existing
// and missing strings alike.
int libusb_get_string_descriptor_ascii(libusb_device_handle* handle, uint8_t index, unsigned char* data, int length)
{
    BusDevice* d = DeviceOf(handle);
    if (!d || !data || length <= 0) return LIBUSB_ERROR_INVALID_PARAM;
    if (d->scanner.Disconnected()) return LIBUSB_ERROR_NO_DEVICE;
    if (int rc = d->scanner.profile().stringError) return rc;
    // Index 0 holds the language table and not a text.
    if (index == 0) return LIBUSB_ERROR_INVALID_PARAM;
    const std::string* s = StringOf(d, index);
    if (!s) return LIBUSB_ERROR_PIPE;
    // A string descriptor holds at most 126 characters; non-ASCII ones read as '?'.
    const size_t n = std::min<size_t>({s->size(), 126, static_cast<size_t>(length - 1)});
    for (size_t i = 0; i < n; ++i) data[i] = static_cast<unsigned char>((*s)[i]) < 0x80 ? (*s)[i] : '?';
    // n is at most length - 1, so the zero fits: a 64-byte buffer takes 63 characters, and a
    // buffer of 1 gets an empty string and the result 0.
    data[n] = 0;
    return static_cast<int>(n);
}

// The event calls keep a host's polling loop running without work. In libusb's terms 0 here means
// the lock was obtained.
int libusb_try_lock_events(libusb_context*) { return 0; }
void libusb_lock_events(libusb_context*) {}
void libusb_unlock_events(libusb_context*) {}
int libusb_event_handling_ok(libusb_context*) { return 1; }
int libusb_event_handler_active(libusb_context*) { return 0; }
void libusb_interrupt_event_handler(libusb_context*) {}
void libusb_lock_event_waiters(libusb_context*) {}
void libusb_unlock_event_waiters(libusb_context*) {}
// 1 is libusb's answer for a wait that ran out of time; it comes back at once, since no event can
// arrive.
int libusb_wait_for_event(libusb_context*, struct timeval*) { return 1; }
int libusb_handle_events_timeout(libusb_context*, struct timeval*) { return LIBUSB_SUCCESS; }
int libusb_handle_events_timeout_completed(libusb_context*, struct timeval*, int*) { return LIBUSB_SUCCESS; }
int libusb_handle_events(libusb_context*) { return LIBUSB_SUCCESS; }
int libusb_handle_events_completed(libusb_context*, int*) { return LIBUSB_SUCCESS; }
int libusb_handle_events_locked(libusb_context*, struct timeval*) { return LIBUSB_SUCCESS; }
// 1 tells the host it need not watch time-outs itself, and the 0 below says none is pending.
int libusb_pollfds_handle_timeouts(libusb_context*) { return 1; }
int libusb_get_next_timeout(libusb_context*, struct timeval*) { return 0; }

const struct libusb_pollfd** libusb_get_pollfds(libusb_context*)
{
    // An array holding just its null terminator means "no descriptors to poll"; a null result
    // would read as an error.
    return static_cast<const libusb_pollfd**>(std::calloc(1, sizeof(libusb_pollfd*)));
}
void libusb_free_pollfds(const struct libusb_pollfd** pollfds) { std::free(pollfds); }
void libusb_set_pollfd_notifiers(libusb_context*, libusb_pollfd_added_cb, libusb_pollfd_removed_cb, void*) {}

int libusb_hotplug_register_callback(libusb_context*, int, int, int, int, int, libusb_hotplug_callback_fn, void*,
                                     libusb_hotplug_callback_handle* handle)
{
    // The handle is cleared along with the refusal, so it holds a defined value for a later
    // deregistration, which does nothing.
    if (handle) *handle = 0;
    return LIBUSB_ERROR_NOT_SUPPORTED;
}
void libusb_hotplug_deregister_callback(libusb_context*, libusb_hotplug_callback_handle) {}
void* libusb_hotplug_get_user_data(libusb_context*, libusb_hotplug_callback_handle) { return nullptr; }

// ---- In-process control of the emulator ----

int pelvox_emulator_load_profile(const char* text)
{
    // Null is rejected without touching the bus, so the last error keeps its old text; a parse
    // failure does update it.
    if (!text) return -1;
    return UsbBus::Instance().Load(text, nullptr) ? 0 : -1;
}

// The text is copied per thread, so the pointer stays good until the same thread calls again, even
// if another thread loads a profile meanwhile.
const char* pelvox_emulator_last_error(void)
{
    static thread_local std::string error;
    error = UsbBus::Instance().LastError();
    return error.c_str();
}

// Returns the full length however much was copied, so a caller can ask with a null buffer,
// allocate that length plus one and read again. With a size of 10 and a text of 25 characters, 9
// are copied and 25 is returned.
size_t pelvox_emulator_log_read(char* buf, size_t size)
{
    const std::string text = pelvox::emulator::ExchangeLog::Instance().Text();
    // The size check also guards the subtraction below, which would wrap around for a size of 0.
    if (buf && size > 0) {
        const size_t n = std::min(size - 1, text.size());
        std::memcpy(buf, text.data(), n);
        buf[n] = 0;
    }
    return text.size();
}

void pelvox_emulator_log_clear(void) { pelvox::emulator::ExchangeLog::Instance().Clear(); }

// -1 stands for a null or unknown serial and cannot be confused with an empty feeder, which has 0
// sheets left.
int pelvox_emulator_sheets_left(const char* serial)
{
    BusDevice* d = serial ? UsbBus::Instance().FindBySerial(serial) : nullptr;
    return d ? d->scanner.SheetsLeft() : -1;
}

int pelvox_emulator_fault_matches(const char* serial, int index)
{
    // A negative index is turned away here, because the cast below would make it a huge position.
    BusDevice* d = serial && index >= 0 ? UsbBus::Instance().FindBySerial(serial) : nullptr;
    return d ? d->scanner.FaultMatches(static_cast<size_t>(index)) : -1;
}

int pelvox_emulator_push_button(const char* serial, const unsigned char report[8])
{
    BusDevice* d = serial && report ? UsbBus::Instance().FindBySerial(serial) : nullptr;
    if (!d) return -1;
    // The eight bytes are copied, so the caller's array may go away before a host reads the
    // report.
    d->scanner.QueueButton(std::vector<uint8_t>(report, report + 8));
    return 0;
}

}  // extern "C"
