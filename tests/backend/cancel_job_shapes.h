// The shapes of a job that a cancel can meet, declared once for the tables that cancel
// them: each road a page can take (raw, JPEG decoded by the driver or by the backend), the
// sources and duplex modes, and resolutions that the image-process thread scales. Every
// sheet shows the same sides (a gradient in front, a ruler behind), so that any whole page
// of a job is byte-equal to the same side of the job scanned first on the handle.
#pragma once

#include <sane/sane.h>

#include <ostream>
#include <string>
#include <vector>

namespace cancel_shapes {

struct JobShape {
    const char* name;
    const char* device;  // the profile's device keys that choose the model and its sending
    const char* source;
    const char* mode;
    int dpi;  // 150 brings in the image-process thread
};

extern const std::vector<JobShape> kJobShapes;

// Two pages a sheet when both sides are scanned.
bool Duplex(const JobShape& shape);

// The emulated scanner of a shape with `sheets` sheets; delayUs before each image read
// makes a page long enough to land in.
std::string Profile(const JobShape& shape, int sheets, unsigned delayUs = 0);

void PrintTo(const JobShape& shape, std::ostream* os);

// The process's threads by kernel id and its open file descriptors: a job that ended left
// nothing of its own behind.
std::vector<int> ThreadIds();
std::vector<std::string> OpenDescriptors();

}  // namespace cancel_shapes
