#!/usr/bin/env python3
"""Writes the starting corpus of fuzz_page_exports.cpp: for every export a tight page,
a page compared at a padded stride and a page at a short stride, in the layout the
target reads (export, job, padding, short stride, output record, input record, shape,
per-call bytes, page bytes). Usage: make_corpus.py FOLDER [EXPORT ...]"""
import os
import struct
import sys

EXPORTS = ["DeskewCrop", "DeskewCropCont", "DeskewCropOnlyDetectAngle", "SwitchBackground", "EdgeCleanup",
           "Merge2Side", "GetMultipleImage", "ContFormPaper", "BookScanCorrection", "BlankPageDetection",
           "AutoColorDetection", "AutoOrientation", "AutoResolution", "AdvColorDrop", "AdvColorDrop2",
           "AdvColorKeep", "GrayQuality", "BackgroundProcess", "MultiStream", "lThreshold", "DoDespeckle",
           "PunchHoleRemoval", "FormLinesRemoval", "DoFilter", "PatchCode", "BarcodeDetection", "JpegEncoder"]
JOBS = {"DeskewCropCont", "Merge2Side", "ContFormPaper", "BlankPageDetection", "lThreshold"}
MODES = {1: 0, 2: 1, 4: 2, 8: 3, 16: 4}  # colour mode -> its index in the target's table
RES = [75, 100, 150, 200, 240, 300, 400, 600]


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


def corpus_entry(name, stride, mode, width, height, dpi, calls=1, grow=False):
    job = stride | ((calls - 1) << 2) | (0x80 if grow else 0)
    b = bytearray([EXPORTS.index(name), job, 4, 3])
    b += out_record(name, mode)
    b += bytes([2 if name == "Merge2Side" else 1, 0, 8, 0])  # ScanType, BackgroundColor, EOPGap, ColorFilter
    b += bytes([MODES[mode]]) + struct.pack("<HH", width - 1, height - 1)
    b += bytes([0, RES.index(dpi)])
    for k in range(calls):
        if k > 0 and grow:
            b.append(40)
        b.append(0x21)
    b += bytes((i * 37 + 11) & 0xFF for i in range(96))
    return b


def main():
    folder = sys.argv[1]
    names = sys.argv[2:] or EXPORTS
    os.makedirs(folder, exist_ok=True)
    for name in names:
        calls = 3 if name in JOBS else 1
        for tag, data in (("tight", corpus_entry(name, 0, 2, 200, 160, 100, calls, True)),
                          ("compare", corpus_entry(name, 1, 4, 120, 100, 150, calls)),
                          ("short", corpus_entry(name, 2, 1, 96, 80, 75))):
            with open(os.path.join(folder, f"{name}_{tag}"), "wb") as f:
                f.write(data)


if __name__ == "__main__":
    main()
