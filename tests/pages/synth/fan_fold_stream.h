// A continuous length of fan-fold paper as a tractor feeder delivers it: pages of one
// length joined at perforation rows, sprocket holes down both margins showing the dark
// backing, printed lines at six a inch with blank margins at the folds, dark backing
// beside the paper and before and after it. Truth: the perforation rows' lines.
#pragma once

#include <cstdint>
#include <vector>

namespace pelvox::synth {

struct FanFoldRequest {
    double widthInches = 9.5, pageInches = 11.0;
    int pages = 3, dpi = 100;
    bool holes = true;
    double holeDiameterInches = 0.156, holePitchInches = 0.5;
    double leftHoleShiftInches = 0, rightHoleShiftInches = 0;  // along the paper
    double leadInches = 0.4, tailInches = 0.4;  // backing before the paper's top and after its end
    uint64_t salt = 1;
};

struct FanFoldStream {
    int width = 0, height = 0, dpi = 0;
    std::vector<uint8_t> gray;     // 8-bit, width bytes a line
    int paperTop = 0, paperEnd = 0;  // lines of the paper's first line and the line after its last
    int paperLeft = 0, paperRight = 0;
    std::vector<int> perforations;  // centre line of each perforation row, top to bottom
    int holesPerPage = 0;
};

FanFoldStream MakeFanFoldStream(const FanFoldRequest& request);

}  // namespace pelvox::synth
