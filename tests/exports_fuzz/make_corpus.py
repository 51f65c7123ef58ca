#!/usr/bin/env python3
"""Writes the starting corpus of fuzz_page_exports.cpp: for every export a tight page,
a page compared at a padded stride, a page at a short stride, a region inside the rows
compared at a padded stride, a page compared with BytesPerLine 0 and pages of depths no
export knows, in the layout the target reads (export, job, padding, short stride, output
record, input record, shape, per-call bytes, page bytes).
Usage: make_corpus.py FOLDER [EXPORT ...]"""
import os
import struct
import sys

EXPORTS = ["DeskewCrop", "DeskewCropCont", "DeskewCropOnlyDetectAngle", "SwitchBackground", "EdgeCleanup",
           "Merge2Side", "GetMultipleImage", "ContFormPaper", "BookScanCorrection", "BlankPageDetection",
           "AutoColorDetection", "AutoOrientation", "AutoResolution", "AdvColorDrop", "AdvColorDrop2",
           "AdvColorKeep", "GrayQuality", "BackgroundProcess", "MultiStream", "lThreshold", "DoDespeckle",
           "PunchHoleRemoval", "FormLinesRemoval", "DoFilter", "PatchCode", "BarcodeDetection", "JpegEncoder",
           "JpegCrop"]
JOBS = {"DeskewCropCont", "Merge2Side", "ContFormPaper", "BlankPageDetection", "lThreshold"}
MODES = {1: 0, 2: 1, 4: 2, 8: 3, 16: 4}  # colour mode -> its index in the target's table
RES = [75, 100, 150, 200, 240, 300, 400, 600]
BITS = [1, 8, 24, 32, 16, 0, 2, 25, 31]  # the target's table of depths
ZERO_STRIDE = 0x20  # job: the compare run gives BytesPerLine 0


def out_record(name, mode):
    o = bytearray(205)
    struct.pack_into("<H", o, 0, 1 if name in ("lThreshold", "DoDespeckle") else mode)
    o[5] = 1            # BW.Mode
    o[41] = 1           # Gray.Mode
    o[117] = 0x01       # Merge2Side
    o[118] = 1          # Despeckle
    o[119] = 0x01       # AutoCrop
    o[120] = 1          # Rotate
    o[133] = 1          # BlankPageDetect
    o[134] = 50         # BlankThreshold
    o[135] = 1          # HoleRemoval
    o[138] = 1          # Filter
    o[139] = 3          # Mask
    o[173] = 1          # FormLineRemoval line type
    return o


def corpus_entry(name, stride, mode, width, height, dpi, calls=1, grow=False, region=None, bits=None, flags=0):
    job = stride | ((calls - 1) << 2) | (0x80 if grow else 0) | flags
    b = bytearray([EXPORTS.index(name), job, 4, 3])
    b += out_record(name, mode)
    b += bytes([2 if name == "Merge2Side" else 1, 0, 8, 0])  # ScanType, BackgroundColor, EOPGap, ColorFilter
    b += bytes([MODES[mode] | 0x80, BITS.index(bits)] if bits is not None else [MODES[mode]])
    b += struct.pack("<HH", width - 1, height - 1)
    b += bytes([1, region[0], region[1]] if region else [0]) + bytes([RES.index(dpi)])
    for k in range(calls):
        if k > 0 and grow:
            b.append(40)
        b.append(0x21)
    b += bytes((i * 37 + 11) & 0xFF for i in range(96))
    return b


# Short file labels where an export's own name is long; each keeps its place in the
# sorted corpus, so the mutated run takes the same inputs.
FILE_LABELS = {"DoDespeckle": "DoDots"}


def main():
    folder = sys.argv[1]
    names = sys.argv[2:] or EXPORTS
    os.makedirs(folder, exist_ok=True)
    for name in names:
        calls = 3 if name in JOBS else 1
        for tag, data in (("tight", corpus_entry(name, 0, 2, 200, 160, 100, calls, True)),
                          ("compare", corpus_entry(name, 1, 4, 120, 100, 150, calls)),
                          ("short", corpus_entry(name, 2, 1, 96, 80, 75)),
                          ("region", corpus_entry(name, 1, 2, 120, 90, 100, calls, region=(5, 3))),
                          ("zero", corpus_entry(name, 1, 4, 100, 80, 100, calls, flags=ZERO_STRIDE)),
                          ("depth2", corpus_entry(name, 0, 2, 64, 48, 100, bits=2)),
                          ("depth25", corpus_entry(name, 0, 4, 64, 48, 100, bits=25))):
            with open(os.path.join(folder, f"{FILE_LABELS.get(name, name)}_{tag}"), "wb") as f:
                f.write(data)


if __name__ == "__main__":
    main()
