// Building blocks of the model tests: a scanner of a named model class with a chosen
// inquiry answer, and scan requests in the caller's form.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "driver/api/job_context.h"
#include "driver/device/models/model_classes.h"
#include "driver/device/models/scanner.h"

// Inquiry bytes of the tests: pixel boundaries (70-75), line boundaries (112-119) and
// the capability word (51-53).
struct TestInquiry {
    BYTE bPixelBoundary = 16;  // every mode
    BYTE bCapabilities51 = 0;  // bit 0: gray as JPEG (capability bit 16)
    BYTE bCapabilities52 = 0;  // bit 4: colour as JPEG (capability bit 12)
    std::vector<std::pair<int, BYTE>> extra;
};

inline std::vector<BYTE> InquiryAnswer(const TestInquiry& inquiry)
{
    std::vector<BYTE> data(265, 0);
    data[2] = 2;
    data[3] = 0x01;
    data[4] = 0x09;
    for (int n = 70; n <= 75; ++n) data[n] = inquiry.bPixelBoundary;
    for (int n = 112; n <= 119; ++n) data[n] = 1;
    data[51] = inquiry.bCapabilities51;
    data[52] = inquiry.bCapabilities52;
    for (const auto& b : inquiry.extra) data[b.first] = b.second;
    return data;
}

inline std::unique_ptr<CScanner> MakeModel(const char* szClass, const TestInquiry& inquiry = {})
{
    CreateScannerFunc pCreate = FindModelFactory(szClass);
    if (!pCreate) return nullptr;
    std::unique_ptr<CScanner> scanner(pCreate());
    std::vector<BYTE> answer = InquiryAnswer(inquiry);
    EXPECT_TRUE(scanner->SetInquiryData(answer.data(), answer.size()));
    return scanner;
}

// A request at r dpi over a width and length in 1/300 inch, pixels and lines derived.
inline SCANPARAMETER_UNION ScanRequest(DWORD dwMode, BYTE bBits, WORD wRes, DWORD dwWidth, DWORD dwLength = 3300)
{
    SCANPARAMETER_UNION p;
    std::memset(&p, 0, sizeof p);
    SCANPARAMETER_VER200& v = p.V200;
    v.Version = 200;
    v.Size = 116;
    v.BaseRes = 300;
    v.ScanMode = dwMode;
    v.BitsPerPixel = bBits;
    v.XRes = v.YRes = wRes;
    v.Width = dwWidth;
    v.Length = dwLength;
    v.PixelNum = static_cast<DWORD>(wRes) * dwWidth / 300;
    v.LineNum = dwLength == 0xFFFFFFFF ? 0xFFFFFFFF : static_cast<DWORD>(wRes) * dwLength / 300;
    v.BytesPerLine = v.PixelNum * bBits / 8;
    v.ScanMethod = 1;
    v.byBackgroundLines = 1;
    return p;
}

// A job context holding the scanner (not owning it), as the plans read it.
class JobItem {
public:
    explicit JobItem(CScanner* pScanner)
    {
        InternalInitializeItem(&item);
        item.pScanner = pScanner;
    }
    ~JobItem()
    {
        item.pScanner = nullptr;
        InternalDeleteItem(&item);
    }
    JobItem(const JobItem&) = delete;
    JobItem& operator=(const JobItem&) = delete;

    CScannerManagerScannerItem item;
};

// A copy of a packed record field: the checks must not bind references to it.
template <typename T>
T Field(T value)
{
    return value;
}

// Stage ids of a list, in order.
inline std::vector<DWORD> StageIds(const CScannerStageList& list)
{
    std::vector<DWORD> ids;
    for (DWORD i = 0; i < list.dwCount; ++i) ids.push_back(list.Entries[i].dwStageId);
    return ids;
}

template <typename Record>
const Record& StageRecord(const CScannerStageList& list, DWORD dwIndex)
{
    return *static_cast<const Record*>(list.Entries[dwIndex].pParameter);
}
