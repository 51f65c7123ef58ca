// Vendor names from the usb.ids database.
#pragma once

#include <cstddef>
#include <cstdio>

// USB vendor id of the scanners' maker, named without looking anything up.
constexpr int kMakerVendorId = 0xFE11;
constexpr const char* kMakerVendorName = "Pelvox";

// Scans an open usb.ids file for vendor lines ("fe11  Name"): a line whose first
// character is a digit or a letter a-f, whose first four characters are the id (a
// character that is no hex digit counts as 0) and whose name starts at the seventh
// character. Only the first 254 characters of a line count. A later match replaces an
// earlier one. Returns true when a line matched, with the name cut to fit buffer.
bool FindVendorInUsbIds(FILE* file, int nVid, char* buffer, size_t size);

// Writes the vendor text of nVid into pVendorName (nBuffSize bytes): the maker's
// name for its own id, else the first usb.ids file found, else the maker's name.
void GetVendorName(char* pVendorName, size_t nBuffSize, int nVid);
