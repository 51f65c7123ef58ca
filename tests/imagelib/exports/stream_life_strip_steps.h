// A job of DeskewCropCont and GetDeskewCropContImage calls as the stream-life rows and
// the side-order tests give it: a list of steps, each one call of the table, on a strip
// of a side (or the side whole) of the feeder sides' pictures: analysed, read, or
// analysed and then, when that succeeds, read. Such a step given again after its read
// failed gives the read alone again, as a caller does.
#pragma once

#include <algorithm>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

#include "tests/imagelib/exports/stream_life_sheets.h"
#include "tests/imagelib/exports/stream_life_table.h"
#include "veltro/deskew_crop_exports.h"
#include "veltro/lifecycle_exports.h"

enum class Act { kAnalyseAndRead, kAnalyse, kRead };

// A call of a job: what it does with which strip of which page.
struct StripStep {
    Act act = Act::kAnalyseAndRead;
    uint16_t page = 1;  // CurPages; the side's picture follows it
    uint32_t from = 0, lines = 0;  // the strip of the side; lines 0: to the side's end
    // 1: a step of a second job of the same name, with records of its own, on the other
    // job's pictures.
    uint8_t job = 0;
};

// The picture of page `page` (CurPages, from 1) among the pictures given.
inline const StreamSide& PictureOf(uint16_t page, const std::vector<StreamSide>& pictures = StreamSides())
{
    return pictures[size_t(page - 1) % pictures.size()];
}

// The steps with the record's ScanType, AutoCrop (0x10: the plain engine) and
// Merge2Side (0x01: the carrier-sheet layer merges a duplex sheet's sides), on pictures;
// the second job's on otherPictures, or when there are none on the picture of the page
// after (the next skew).
struct StripJob {
    uint8_t scanType, autoCrop;
    std::vector<StripStep> steps;
    uint8_t merge = 0;
    const std::vector<StreamSide>& (*pictures)() = StreamSides;
    const std::vector<StreamSide>& (*otherPictures)() = nullptr;
};

class StripCropRun : public StreamRun {
public:
    // Every strip's record is made here: the table fails the allocations of a call.
    explicit StripCropRun(const StripJob& job) : job_(job)
    {
        for (const StripStep& step : job_.steps) analysed_[KeyOf(step)];
    }

    StreamCall Call(int i) override
    {
        const StripStep& step = job_.steps[size_t(i)];
        Analysed& strip = analysed_.at(KeyOf(step));
        StreamCall c;
        if (step.act != Act::kRead && unread_ != i) {
            strip.ni = RecordOf(step);
            c.msg = DeskewCropCont(Rows(step), nullptr, &strip.ni, nullptr, &c.status, &strip.lines);
        }
        unread_ = -1;
        if (step.act == Act::kRead || (step.act == Act::kAnalyseAndRead && c.msg == 0)) {
            c = Read(step, strip);
            if (step.act == Act::kAnalyseAndRead && c.msg != 0) unread_ = i;
        }
        // The size an answer gives; a refused call's record keeps an earlier one.
        if (c.msg == 0) c.width = strip.ni.OutImage.ImageWidth, c.height = strip.ni.OutImage.ImageHeight;
        if (step.act != Act::kAnalyse) lastRead_ = i;
        return c;
    }

    // A caller leaving the job part-way ends the page it was giving: its last strip read
    // again with no next rows (what that read hands out is dropped).
    void Drop() override
    {
        if (lastRead_ < 0) return;
        const StripStep& step = job_.steps[size_t(lastRead_)];
        Analysed& strip = analysed_.at(KeyOf(step));
        void* out = nullptr;
        int64_t status = 0;
        GetDeskewCropContImage(Rows(step), &out, &strip.ni, nullptr, &status, 0);
        FreeMemory(out);
    }

private:
    // A strip's record and the lines below it its analysis asked for.
    struct Analysed {
        NIDATA ni{};
        int64_t lines = 0;
    };

    static std::tuple<uint8_t, uint16_t, uint32_t> KeyOf(const StripStep& s) { return {s.job, s.page, s.from}; }

    NIDATA RecordOf(const StripStep& step) const
    {
        NIDATA ni = StreamSideRecord(Picture(step), job_.scanType, job_.autoCrop, step.page);
        ni.InImage.Line = Lines(step);
        ni.OutImage.Merge2Side = job_.merge;
        return ni;
    }
    const StreamSide& Picture(const StripStep& s) const
    {
        if (s.job == 0) return PictureOf(s.page, job_.pictures());
        return job_.otherPictures ? PictureOf(s.page, job_.otherPictures()) : PictureOf(s.page + 1, job_.pictures());
    }
    uint32_t Lines(const StripStep& s) const { return s.lines ? s.lines : Picture(s).height - s.from; }
    const uint8_t* Rows(const StripStep& s) const
    {
        const StreamSide& side = Picture(s);
        return side.pixels.data() + size_t(s.from) * side.width * size_t(side.bytes);
    }

    // The read, with the lines asked for that the side still has below the strip.
    StreamCall Read(const StripStep& step, Analysed& strip)
    {
        const StreamSide& side = Picture(step);
        if (!strip.ni.InImage.Pixel) strip.ni = RecordOf(step);  // no analysis of it in this run
        const uint32_t end = step.from + Lines(step);
        const int64_t below = std::min<int64_t>(strip.lines, side.height - end);
        const uint8_t* belowRows = below > 0 ? side.pixels.data() + size_t(end) * side.width * size_t(side.bytes) : nullptr;
        StreamCall c;
        void* out = nullptr;
        c.msg = GetDeskewCropContImage(Rows(step), &out, &strip.ni, belowRows, &c.status, std::max<int64_t>(below, 0));
        if (c.msg == 0)
            c.bytes = CopiedOut(out, size_t(strip.ni.OutImage.ImageWidth) * strip.ni.OutImage.ImageHeight * size_t(side.bytes));
        FreeMemory(out);
        return c;
    }

    StripJob job_;
    std::map<std::tuple<uint8_t, uint16_t, uint32_t>, Analysed> analysed_;
    int unread_ = -1;  // the step whose analysis held and whose read failed
    int lastRead_ = -1;  // the last step that read
};

