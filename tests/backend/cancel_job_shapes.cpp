// The job shapes of the cancel tables (see cancel_job_shapes.h).
#include "tests/backend/cancel_job_shapes.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace cancel_shapes {

namespace {

// Names of a folder's entries but "." and "..".
std::vector<std::string> Entries(const char* folder)
{
    std::vector<std::string> names;
    if (DIR* d = opendir(folder)) {
        while (dirent* e = readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                names.push_back(e->d_name);
        closedir(d);
    }
    return names;
}

}  // namespace

const std::vector<JobShape> kJobShapes = {
    {"simplex", "", "ADF Front", "Gray", 200},
    {"simplex_scaled", "", "ADF Front", "Gray", 150},
    {"duplex0", "duplex_mode=0", "ADF Duplex", "Gray", 200},
    {"duplex1", "duplex_mode=1", "ADF Duplex", "Gray", 200},
    {"duplex2", "duplex_mode=2", "ADF Duplex", "Color", 200},
    {"duplex3", "duplex_mode=3", "ADF Duplex", "Gray", 200},
    {"duplex4", "duplex_mode=4", "ADF Duplex", "Gray", 200},
    {"duplex5", "duplex_mode=5", "ADF Duplex", "Gray", 200},
    {"duplex6", "duplex_mode=6", "ADF Duplex", "Gray", 200},
    {"duplex6_scaled", "duplex_mode=6", "ADF Duplex", "Gray", 150},
    {"duplex7", "duplex_mode=7", "ADF Duplex", "Gray", 200},
    {"driver_jpeg", "jpeg=jfif", "ADF Duplex", "Gray", 200},
    // The JPEG test build hands the scanner's JPEG to the backend, which decodes it; its
    // driver decodes and encodes the page again on the way.
    {"backend_jpeg", "vid=0xFE11 pid=0x0B01 product=pelvox_jpegtest jpeg=jfif", "ADF Front", "Gray", 200},
    {"duplex3_scaled", "duplex_mode=3", "ADF Duplex", "Gray", 150},
    {"duplex7_scaled_lineart", "duplex_mode=7", "ADF Duplex", "Lineart", 150},
    {"driver_jpeg_scaled_color", "jpeg=jfif", "ADF Duplex", "Color", 150},
};

bool Duplex(const JobShape& shape)
{
    return std::strcmp(shape.source, "ADF Duplex") == 0;
}

std::string Profile(const JobShape& shape, int sheets, unsigned delayUs)
{
    return std::string("device serial=PVXCANCEL bus=1 address=5 ") + shape.device +
           " delay_us=" + std::to_string(delayUs) + "\nsheets count=" + std::to_string(sheets) +
           " sides=duplex front=gradient rear=ruler\n";
}

void PrintTo(const JobShape& shape, std::ostream* os)
{
    *os << shape.name;
}

std::vector<int> ThreadIds()
{
    std::vector<int> ids;
    for (const std::string& name : Entries("/proc/self/task"))
        ids.push_back(std::atoi(name.c_str()));
    std::sort(ids.begin(), ids.end());
    return ids;
}

std::vector<std::string> OpenDescriptors()
{
    // Read through a descriptor of its own, which the list leaves out as a dead link.
    std::vector<std::string> open;
    for (const std::string& name : Entries("/proc/self/fd")) {
        char target[256] = {};
        const std::string path = "/proc/self/fd/" + name;
        const ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
        if (n > 0 && access(path.c_str(), F_OK) == 0 && std::strncmp(target, "/proc/", 6) != 0)
            open.push_back(name + " " + target);
    }
    std::sort(open.begin(), open.end());
    return open;
}

}  // namespace cancel_shapes
