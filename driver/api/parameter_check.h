// The check of an application-side scan parameter against what the scanner can do.
#pragma once

struct CScannerManagerScannerItem;

// 1 when the stored application-side parameter of the context's model object is
// acceptable; 0 after tracing "Check Scan Parameter error = %s" with the reason of the
// first rule that fails. Reads only the model object (parameter, inquiry data,
// features) and changes nothing.
int CheckScanParameter(CScannerManagerScannerItem* pItem);

// The reason text of the first rule that the stored parameter fails, or null.
const char* ScanParameterError(CScannerManagerScannerItem* pItem);
