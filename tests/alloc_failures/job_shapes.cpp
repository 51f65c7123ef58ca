// The job shapes (see job_shapes.h). Areas are small so that a failure at every
// allocation of a job stays affordable, yet each page spans several of the scanner's
// transfers, so that a failure can land inside a page as well as between pages.
#include "tests/alloc_failures/job_shapes.h"

namespace alloc_failures {
namespace {

const char kLima[] = "device serial=PVXALLOC bus=1 address=5";
const char kJpegTest[] = "device serial=PVXALLOC bus=1 address=5 vid=0xFE11 pid=0x0B01 product=pelvox_jpegtest";

std::string Profile(const char* device, const std::string& keys, int sheets, const char* sides)
{
    return std::string(device) + keys + "\ninquiry 71=16\nsheets count=" + std::to_string(sheets) + " sides=" + sides +
           " front=pattern rear=gradient salt=3\n";
}

}  // namespace

std::vector<JobShape> JobShapes()
{
    const double w = 40.65;  // on the device's 16-pixel boundary
    return {
        {"open", Profile(kLima, "", 1, "simplex"), "Gray", "ADF Front", 300, w, 30, true},
        {"simplex", Profile(kLima, "", 2, "simplex"), "Gray", "ADF Front", 300, w, 60},
        {"duplex_mode_0", Profile(kLima, " duplex_mode=0", 2, "duplex"), "Color", "ADF Duplex", 300, w, 40},
        {"duplex_mode_3", Profile(kLima, " duplex_mode=3", 2, "duplex"), "Color", "ADF Duplex", 300, w, 40},
        {"duplex_mode_6", Profile(kLima, " duplex_mode=6", 2, "duplex"), "Color", "ADF Duplex", 300, w, 40},
        {"driver_jpeg", Profile(kLima, " jpeg=jfif", 2, "duplex"), "Gray", "ADF Duplex", 300, w, 60, false, 6},
        {"backend_jpeg", Profile(kJpegTest, " jpeg=jfif", 2, "duplex"), "Gray", "ADF Duplex", 300, w, 60, false, 6},
        {"lineart", Profile(kLima, "", 2, "simplex"), "Lineart", "ADF Front", 300, w, 60},
        {"scaled", Profile(kLima, "", 2, "simplex"), "Color", "ADF Front", 450, 30, 30},
        {"batch_of_5", Profile(kLima, "", 5, "simplex"), "Gray", "ADF Front", 200, w, 30},
    };
}

}  // namespace alloc_failures
