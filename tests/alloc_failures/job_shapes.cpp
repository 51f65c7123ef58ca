// The job shapes (see job_shapes.h). Areas are small so that the runs stay affordable,
// yet each page spans several of the scanner's transfers, so that a failure can land
// inside a page as well as between pages.
#include "tests/alloc_failures/job_shapes.h"

namespace alloc_failures {
namespace {

const char kLima[] = "device serial=PVXALLOC bus=1 address=5";
const char kJpegTest[] = "device serial=PVXALLOC bus=1 address=5 vid=0xFE11 pid=0x0B01 product=pelvox_jpegtest";

// The feeder holds two jobs' sheets: the job, then the next job on the same handle.
JobShape Shape(const char* name, const char* device, const std::string& keys, int sheets, const char* sides,
               const char* mode, const char* source, int dpi, double widthMm, double lengthMm)
{
    JobShape shape{name, {}, mode, source, dpi, widthMm, lengthMm};
    shape.profile = std::string(device) + keys + "\ninquiry 71=16\nsheets count=" + std::to_string(2 * sheets) +
                    " sides=" + sides + " front=pattern rear=gradient salt=3\n";
    shape.batchPages = sheets * (std::string(sides) == "duplex" ? 2 : 1);
    return shape;
}

JobShape Sampled(JobShape shape, int sampled)
{
    shape.sampled = sampled;
    return shape;
}

JobShape InOpen(JobShape shape)
{
    shape.failInOpen = true;
    shape.failEach = true;
    return shape;
}

}  // namespace

std::vector<JobShape> JobShapes()
{
    const double w = 40.65;  // on the device's 16-pixel boundary
    return {
        InOpen(Shape("open", kLima, "", 1, "simplex", "Gray", "ADF Front", 300, w, 30)),
        Shape("simplex", kLima, "", 2, "simplex", "Gray", "ADF Front", 300, w, 60),
        Shape("duplex_mode_0", kLima, " duplex_mode=0", 2, "duplex", "Color", "ADF Duplex", 300, w, 40),
        Shape("duplex_mode_3", kLima, " duplex_mode=3", 2, "duplex", "Color", "ADF Duplex", 300, w, 40),
        Shape("duplex_mode_6", kLima, " duplex_mode=6", 2, "duplex", "Color", "ADF Duplex", 300, w, 40),
        Sampled(Shape("driver_jpeg", kLima, " jpeg=jfif", 2, "duplex", "Gray", "ADF Duplex", 300, w, 60), 6),
        Sampled(Shape("backend_jpeg", kJpegTest, " jpeg=jfif", 2, "duplex", "Gray", "ADF Duplex", 300, w, 60), 6),
        Shape("lineart", kLima, "", 2, "simplex", "Lineart", "ADF Front", 300, w, 60),
        Shape("scaled", kLima, "", 2, "simplex", "Color", "ADF Front", 450, 30, 30),
        Shape("batch_of_5", kLima, "", 5, "simplex", "Gray", "ADF Front", 200, w, 30),
    };
}

}  // namespace alloc_failures
