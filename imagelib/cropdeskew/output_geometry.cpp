// Output geometry of a detected document.
#include "imagelib/cropdeskew/output_geometry.h"

#include <algorithm>
#include <cmath>

#include "imagelib/cropdeskew/cdc_log.h"

namespace {

class OutputGeometry {
public:
    OutputGeometry(CdcSide side, const CDCIn& in, CDCInfo& info, CDCDocInfo& doc, CDCOut& out, int32_t width,
                   int32_t height)
        : side_(side), in_(in), info_(info), doc_(doc), out_(out), width_(width), height_(height),
          carried_(std::max(0, in.nCarryLines)), angle_(cdcHalf(side, info.dAngleLastA, info.dAngleLastB)),
          failed_(cdcHalf(side, info.IsDocFailedA, info.IsDocFailedB)),
          outAngle_(cdcHalf(side, out.dOutAngleA, out.dOutAngleB))
    {
    }

    int run(int32_t orientationAngle)
    {
        out_.nOutAngle = cdcOutAngleFromOrientation(orientationAngle);
        out_.IsSheetFrame = 0;
        const double margin = cdcHalf(side_, info_.dExtraMarginA, info_.dExtraMarginB);
        const int32_t mx = margin > 0 ? int32_t(in_.XResolution * margin + 0.5) : 0;
        const int32_t my = margin > 0 ? int32_t(in_.YResolution * margin + 0.5) : 0;
        if (!info_.DoDeskew && std::fabs(angle_) < 0.04) angle_ = 0;
        int result = failed_ ? noEdge() : document();
        if (result == kCdcOk) {
            if (info_.DoDeskew && info_.DoCrop) {
                if (angle_ != 0 && info_.CroppingInfo.nBorderLineSet) sheetFrame();
            } else if (info_.DoCrop) {
                cropOnly();
            } else if (info_.DoDeskew) {
                deskewOnly();
            } else {
                wholeStrip();
            }
        }
        out_.CropPosY_Beg -= my, out_.CropPosY_End += my;
        out_.CropPosX_Beg -= mx, out_.CropPosX_End += mx;
        out_.OutWidth += 2 * mx, out_.OutHeight += 2 * my;
        CDC_LOG(kCdcLogInner, "[%s:%d] %s Out: CropPosY_Beg=%d\n", out_.CropPosY_Beg);
        CDC_LOG(kCdcLogInner, "[%s:%d] %s Out: CropPosY_End=%d\n", out_.CropPosY_End);
        CDC_LOG(kCdcLogInner, "[%s:%d] %s Out: CropPosX_Beg=%d\n", out_.CropPosX_Beg);
        CDC_LOG(kCdcLogInner, "[%s:%d] %s Out: CropPosX_End=%d\n", out_.CropPosX_End);
        CDC_LOG(kCdcLogInner, "[%s:%d] %s Out: OutWidth=%d\n", out_.OutWidth);
        CDC_LOG(kCdcLogInner, "[%s:%d] %s Out: OutHeight=%d\n", out_.OutHeight);
        return result;
    }

private:
    bool turned() const { return out_.nOutAngle == 90 || out_.nOutAngle == 270; }
    // The orientation's limits are not exchanged: a document is at least 0.8 inch each way.
    bool plausible(int32_t w, int32_t h) const
    {
        return cdcPlausibleDocumentSize(w, h, in_.XResolution, in_.YResolution);
    }
    void setSize(int32_t w, int32_t h)
    {
        out_.OutWidth = turned() ? h : w;
        out_.OutHeight = turned() ? w : h;
    }

    // The document in the deskewed frame; commits the rectangle when it is plausible.
    int document()
    {
        const CroppingInfo& c = info_.CroppingInfo;
        doc_.dDocAngle = angle_;
        s_ = std::sin(-angle_ * 0.01745329), c_ = std::cos(-angle_ * 0.01745329);
        const double s = s_, k = c_;
        // Rounded: truncation moved every turned border up to a pixel towards the top left,
        // a line of backing along the left and top, a pixel of the sheet lost right and below.
        yt_ = int32_t(std::lround(c.nBorderPos_T_Y * k - c.nBorderPos_T_X * s));
        yb_ = int32_t(std::lround(c.nBorderPos_B_Y * k - c.nBorderPos_B_X * s));
        xl_ = int32_t(std::lround(c.nBorderPos_L_Y * s + c.nBorderPos_L_X * k));
        xr_ = int32_t(std::lround(c.nBorderPos_R_Y * s + c.nBorderPos_R_X * k));
        doc_.nDocWidth = xr_ - xl_, doc_.nDocHeight = yb_ - yt_;
        const int32_t w = turned() ? doc_.nDocHeight : doc_.nDocWidth;
        const int32_t h = turned() ? doc_.nDocWidth : doc_.nDocHeight;
        if (!plausible(w, h)) failed_ = 1;
        doc_.nDocX = int32_t(c.nBorderPos_L_X * k * k + c.nBorderPos_T_X * s * s +
                             (c.nBorderPos_L_Y - c.nBorderPos_T_Y) * s * k);
        doc_.nDocY = int32_t(c.nBorderPos_L_Y * s * s + c.nBorderPos_T_Y * k * k +
                             (c.nBorderPos_L_X - c.nBorderPos_T_X) * s * k);
        if (failed_) return noEdge();
        outAngle_ = angle_;
        out_.CropPosY_Beg = yt_, out_.CropPosY_End = yb_;
        out_.CropPosX_Beg = xl_, out_.CropPosX_End = xr_;
        out_.OutWidth = w, out_.OutHeight = h;
        bottomPositions();
        return kCdcOk;
    }

    // A turned document's rectangle laid out about the sheet's centre, its sides the
    // borders' lines with their fractions: the pixels of a page and of its mirror or
    // transpose are sampled at mirrored or transposed positions. An upright one keeps
    // the pixels its rounded borders give (a copy of the source's); so do borders the
    // detection did not place on the source (the carrier-sheet engine's unless it placed
    // all four: a side past the image or on a sample step would move the centre of a
    // transposed page).
    void sheetFrame()
    {
        const CroppingInfo& c = info_.CroppingInfo;
        const double s = s_, k = c_;
        double line[4] = {c.nBorderPos_T_Y * k - c.nBorderPos_T_X * s, c.nBorderPos_L_Y * s + c.nBorderPos_L_X * k,
                          c.nBorderPos_R_Y * s + c.nBorderPos_R_X * k, c.nBorderPos_B_Y * k - c.nBorderPos_B_X * s};
        // A line's fraction holds while its points still round where it does.
        const double inward[4] = {1, 1, -1, -1};
        for (int i = 0; i < 4; ++i) {
            const double f = c.dBorderLine[i];
            if ((c.nBorderLineSet & (1 << i)) && inward[i] * std::floor(inward[i] * f + 0.5) == std::lround(line[i]))
                line[i] = f;
        }
        const int32_t w = RoundedLength(line[2] - line[1]), h = RoundedLength(line[3] - line[0]);
        const double cx = (line[1] + line[2]) / 2, cy = (line[0] + line[3]) / 2;
        xl_ = int32_t(std::lround(cx - w / 2.0)), xr_ = xl_ + w;
        yt_ = int32_t(std::lround(cy - h / 2.0)), yb_ = yt_ + h;
        doc_.nDocWidth = w, doc_.nDocHeight = h;
        out_.CropPosX_Beg = xl_, out_.CropPosX_End = xr_;
        out_.CropPosY_Beg = yt_, out_.CropPosY_End = yb_;
        setSize(w, h);
        // The frame's lines are in source pixels' edges; the samples in their centres.
        out_.IsSheetFrame = 1;
        out_.dSheetCentreX = OnEighths(cx * k - cy * s - 0.5);
        out_.dSheetCentreY = OnEighths(cx * s + cy * k - 0.5);
    }

    // A centre on the source's eighths of a pixel, a tie to the even one: a page and its
    // mirror place their edges alike only to a thousandth of a pixel or so (the source
    // lines each traces differ), which would otherwise move every sample.
    static double OnEighths(double v) { return std::nearbyint(v * 8) / 8; }

    // The whole pixels between two lines: a length halfway between goes the shorter way,
    // as a halfway edge goes into the sheet.
    static int32_t RoundedLength(double d) { return int32_t(std::ceil(d - 0.5)); }

    // The bottom-right corner's strip row and column, then the rows at which the bottom
    // edge meets the strip's left side and its lower corner lies, made relative to the
    // line after the strip.
    void bottomPositions()
    {
        const int32_t t = int32_t(xr_ * s_ + yb_ * c_);
        const int32_t xb = int32_t(xr_ * c_ - yb_ * s_);
        int32_t left = int32_t(std::tan(angle_ * 0.01745329) * xb + t + 0.5);
        int32_t lowest = angle_ > 0 ? int32_t(t - doc_.nDocWidth * s_ + 0.5) : t;
        const int32_t shift = int32_t(in_.YResolution * info_.dTopOffset) - height_;
        cdcHalf(side_, info_.nLastImageBottomLeftPosA, info_.nLastImageBottomLeftPosB) = left + shift;
        cdcHalf(side_, info_.nLastImageBottomPosA, info_.nLastImageBottomPosB) = lowest + shift;
    }

    // Crop without deskew: the bounding box of the turned rectangle in the strip's axes.
    void cropOnly()
    {
        outAngle_ = 0;
        const double s = s_, k = c_;
        if (angle_ > 0) {
            out_.CropPosY_Beg = int32_t(xr_ * s + yt_ * k), out_.CropPosY_End = int32_t(xl_ * s + yb_ * k);
            out_.CropPosX_Beg = int32_t(xl_ * k - yt_ * s), out_.CropPosX_End = int32_t(xr_ * k - yb_ * s);
        } else {
            out_.CropPosY_Beg = int32_t(xl_ * s + yt_ * k), out_.CropPosY_End = int32_t(xr_ * s + yb_ * k);
            out_.CropPosX_Beg = int32_t(xl_ * k - yb_ * s), out_.CropPosX_End = int32_t(xr_ * k - yt_ * s);
        }
        if (info_.nDoCropWithinImage) {
            out_.CropPosX_Beg = std::max(out_.CropPosX_Beg, 0), out_.CropPosX_End = std::min(out_.CropPosX_End, width_);
            out_.CropPosY_Beg = std::max(out_.CropPosY_Beg, -carried_);
            out_.CropPosY_End = std::min(out_.CropPosY_End, height_);
        }
        if (in_.IsFirstStrip && out_.CropPosY_Beg < 0) out_.CropPosY_Beg = 0;
        rectangleSize();
    }

    // Deskew without crop: the whole strip turned.
    void deskewOnly()
    {
        outAngle_ = angle_;
        const double s = std::sin(-angle_ * 0.01745329), k = std::cos(-angle_ * 0.01745329);
        if (angle_ >= 0) {
            out_.CropPosY_Beg = 0, out_.CropPosY_End = int32_t(height_ * k - width_ * s);
            out_.CropPosX_Beg = int32_t(height_ * s), out_.CropPosX_End = int32_t(width_ * k);
        } else {
            out_.CropPosY_Beg = int32_t(-width_ * s), out_.CropPosY_End = int32_t(height_ * k);
            out_.CropPosX_Beg = 0, out_.CropPosX_End = int32_t(height_ * s + width_ * k);
        }
        rectangleSize();
    }

    void rectangleSize()
    {
        setSize(out_.CropPosX_End - out_.CropPosX_Beg, out_.CropPosY_End - out_.CropPosY_Beg);
        const int32_t w = out_.CropPosX_End - out_.CropPosX_Beg, h = out_.CropPosY_End - out_.CropPosY_Beg;
        if (!plausible(turned() ? h : w, turned() ? w : h)) {
            failed_ = 1;
            wholeStrip();
        }
    }

    // The whole strip with the lines carried above it, unturned.
    void wholeStrip()
    {
        out_.CropPosX_Beg = 0, out_.CropPosX_End = width_;
        out_.CropPosY_Beg = -carried_, out_.CropPosY_End = height_;
        outAngle_ = 0;
        setSize(width_, carried_ + height_);
    }

    int noEdge()
    {
        wholeStrip();
        doc_.nDocX = doc_.nDocY = 0;
        angle_ = doc_.dDocAngle = 0;
        doc_.nDocWidth = width_, doc_.nDocHeight = carried_ + height_;
        info_.dTopOffset = 0;
        cdcHalf(side_, info_.nLastImageBottomLeftPosA, info_.nLastImageBottomLeftPosB) = 0;
        cdcHalf(side_, info_.nLastImageBottomPosA, info_.nLastImageBottomPosB) = 0;
        CDC_LOG(kCdcLogError, "[%s:%d] %s Warning!! No edge.\n");
        return kCdcNoEdge;
    }

    CdcSide side_;
    const CDCIn& in_;
    CDCInfo& info_;
    CDCDocInfo& doc_;
    CDCOut& out_;
    int32_t width_, height_, carried_;
    double& angle_;
    int32_t& failed_;
    double& outAngle_;
    double s_ = 0, c_ = 1;
    int32_t yt_ = 0, yb_ = 0, xl_ = 0, xr_ = 0;
};

}  // namespace

bool cdcPlausibleDocumentSize(int32_t width, int32_t height, int32_t xResolution, int32_t yResolution)
{
    const int32_t minW = int32_t(0.8f * float(xResolution)), minH = int32_t(0.8f * float(yResolution));
    return width >= minW && height >= minH && width <= 65535 && height <= 65535;
}

int cdcGetOutputImageSize(int32_t isRearSide, const CDCIn* in, CDCInfo* info, CDCDocInfo* doc, CDCOut* out,
                          int32_t orientationAngle, int32_t width, int32_t height, int32_t* outWidth,
                          int32_t* outHeight)
{
    CDC_LOG(kCdcLogInner, "[%s:%d] %s In\n");
    if (!in || !info || !doc || !out) return kCdcWrongParameters;
    OutputGeometry g(cdcSideOf(isRearSide), *in, *info, *doc, *out, width, height);
    const int result = g.run(orientationAngle);
    if (outWidth) *outWidth = out->OutWidth;
    if (outHeight) *outHeight = out->OutHeight;
    CDC_LOG(kCdcLogInner, "[%s:%d] %s MSGOut: %d\n", result);
    return result;
}
