// The process-wide list of "tcpip:" target identifiers given to QVInitializeDevice.
#include "pelvox/ascii_case.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "driver/api/scanner_manager.h"

namespace {

// Keeps identifiers in a singly linked list that grows at its end, is counted by walking it and is
// freed as a whole. A node holds up to 255 characters and the terminator.
struct IPAddressNode {
    char szText[256];
    IPAddressNode* pNext;
};

IPAddressNode* pIPAddressListHead = nullptr;

}  // namespace

void AddInIPAddressList(const char* szText)
{
    // Identifiers longer than a node's text are refused rather than cut.
    if (!szText || std::strlen(szText) >= sizeof(IPAddressNode::szText)) return;
    const size_t nLength = std::strlen(szText);
    // Pointing at the link rather than the node lets an empty list need no special case: the walk
    // ends on the null link to fill, which may be the head.
    IPAddressNode** ppLink = &pIPAddressListHead;
    for (; *ppLink; ppLink = &(*ppLink)->pNext)
        if (AsciiCompareNoCase((*ppLink)->szText, szText, nLength) == 0) return;
    auto* pNode = new (std::nothrow) IPAddressNode();
    if (!pNode) return;
    std::snprintf(pNode->szText, sizeof pNode->szText, "%s", szText);
    *ppLink = pNode;
}

void DeleteIPAddressList()
{
    while (pIPAddressListHead) {
        // Read before the node is freed. The head ends up null, so the list can be filled again.
        IPAddressNode* pNext = pIPAddressListHead->pNext;
        delete pIPAddressListHead;
        pIPAddressListHead = pNext;
    }
}

DWORD IPAddressListSize()
{
    DWORD dwCount = 0;
    for (IPAddressNode* p = pIPAddressListHead; p; p = p->pNext) ++dwCount;
    return dwCount;
}
