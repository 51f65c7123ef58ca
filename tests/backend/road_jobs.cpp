// Jobs of road cases (see road_jobs.h).
#include "tests/backend/road_jobs.h"

#include <gtest/gtest.h>

#include <cstring>

#include "backend/backend_records.h"
#include "backend/sane/sane_entry_points.h"

namespace road {

// The sizes are compared first, so the loops can use one width for both pages. Both pages must
// hold at least the given number of lines, and with 0 lines only the sizes count.
std::string Difference(const Page& got, const Page& want, uint32_t lines)
{
    if (got.p.bytes_per_line != want.p.bytes_per_line || got.p.lines != want.p.lines)
        return "a page of " + std::to_string(got.p.bytes_per_line) + " x " + std::to_string(got.p.lines) + " for " +
               std::to_string(want.p.bytes_per_line) + " x " + std::to_string(want.p.lines);
    for (uint32_t y = 0; y < lines; ++y)
        for (int x = 0; x < got.p.bytes_per_line; ++x)
            if (got.Line(y)[x] != want.Line(y)[x])
                return "line " + std::to_string(y) + ", byte " + std::to_string(x) + ": " +
                       std::to_string(got.Line(y)[x]) + " for " + std::to_string(want.Line(y)[x]);
    return "";
}

}  // namespace road

SANE_Status RoadJobs::Set(int option, void* value)
{
    return sane_pelvox_adv_control_option(handle_, option, SANE_ACTION_SET_VALUE, value, nullptr);
}

road::Job RoadJobs::Scan(const std::string& profile, const road::Case& c, const char* source)
{
    road::Job job;
    // The handle of the job before is closed here, since Scan leaves it open on each way out.
    if (handle_) sane_pelvox_adv_close(handle_);
    handle_ = nullptr;
    job.end = OpenFirst(profile);
    job.opened = job.end == SANE_STATUS_GOOD;
    if (!job.opened) return job;
    char mode[16] = {}, sourceName[16] = {}, ultrasonic[] = "Enable";
    // The options take writable memory, so the names are copied; the zeroed arrays and the spared
    // last byte keep them terminated.
    std::strncpy(mode, c.colour->mode, sizeof mode - 1);
    std::strncpy(sourceName, source, sizeof sourceName - 1);
    // Lengths go in as SANE fixed point with 16 fraction bits: 30 mm becomes 30 * 65536 = 1966080.
    SANE_Word dpi = c.dpi, width = SANE_FIX(c.width->mm), length = SANE_FIX(road::kAreaMm);
    struct Setting {
        int option;
        void* value;
    };
    std::vector<Setting> settings = {
        {OPT_MODE, mode}, {OPT_SOURCE, sourceName}, {OPT_RESOLUTION, &dpi}, {OPT_BR_X, &width}, {OPT_BR_Y, &length}};
    if (c.fault->kind && std::string(c.fault->kind) == "multifeed") settings.push_back({OPT_ULTRASONIC, ultrasonic});
    for (const Setting& s : settings) {
        job.end = Set(s.option, s.value);
        // The job then counts as opened, with no pages and the refused option's status as its end.
        if (job.end != SANE_STATUS_GOOD) return job;
    }
    // One start more than a duplex job has pages: with 2 sheets the fifth has to report the end,
    // and a feeder that never runs empty still stops here.
    for (int i = 0; i <= 2 * c.sheets; ++i) {
        job.end = sane_pelvox_adv_start(handle_);
        if (job.end != SANE_STATUS_GOOD) break;
        road::Page page;
        EXPECT_EQ(sane_pelvox_adv_get_parameters(handle_, &page.p), SANE_STATUS_GOOD);
        SANE_Byte buffer[32768];
        SANE_Int length = 0;
        while ((job.end = sane_pelvox_adv_read(handle_, buffer, sizeof buffer, &length)) == SANE_STATUS_GOOD)
            page.bytes.insert(page.bytes.end(), buffer, buffer + length);
        // A page broken off by another status is dropped, and that status stays the job's end.
        if (job.end != SANE_STATUS_EOF) break;
        EXPECT_EQ(page.bytes.size(), size_t(page.p.bytes_per_line) * page.p.lines);
        job.pages.push_back(std::move(page));
    }
    sane_pelvox_adv_cancel(handle_);
    return job;
}
