// A scripted I/O object: every exchange is recorded, and answers come from a queue of
// replies (received bytes, outcome and the status the exchange leaves).
#pragma once

#include <algorithm>
#include <cstring>
#include <deque>
#include <vector>

#include "driver/device/transport/io_object.h"

struct FakeReply {
    std::vector<BYTE> data;  // copied into the receive buffer (at most the receive size)
    bool blResult = true;
    long lStatus = 0;  // status left by a failed exchange
};

struct FakeExchange {
    BYTE bCommand[kCommandBlockSize];
    DWORD dwReceive;
    DWORD dwSend;
    std::vector<BYTE> sent;
};

class FakeIo : public IoObject {
public:
    bool DoIo(BYTE* pCommand, BYTE* pBuffer, DWORD dwReceive, DWORD dwSend) override
    {
        FakeExchange exchange{};
        std::memcpy(exchange.bCommand, pCommand, kCommandBlockSize);
        exchange.dwReceive = dwReceive;
        exchange.dwSend = dwSend;
        if (dwSend && pBuffer) exchange.sent.assign(pBuffer, pBuffer + dwSend);
        exchanges.push_back(exchange);
        FakeReply reply;
        if (!replies.empty()) {
            reply = replies.front();
            replies.pop_front();
        }
        if (dwReceive && pBuffer && !reply.data.empty()) std::memcpy(pBuffer, reply.data.data(), std::min<size_t>(dwReceive, reply.data.size()));
        if (!reply.blResult) SetStatus(reply.lStatus);
        return reply.blResult;
    }
    // A reply with data shorter than the receive is an answer the device ended short.
    bool DoIoUpTo(BYTE* pCommand, BYTE* pBuffer, DWORD dwReceive, DWORD* pdwReceived) override
    {
        const size_t sent = replies.empty() || replies.front().data.empty() ? dwReceive : replies.front().data.size();
        *pdwReceived = 0;
        if (!DoIo(pCommand, pBuffer, dwReceive, 0)) return false;
        *pdwReceived = static_cast<DWORD>(std::min<size_t>(dwReceive, sent));
        return true;
    }
    bool GetButtonStatus(BYTE* pReport) override
    {
        std::memset(pReport, 0, 7);
        return true;
    }
    void SetPort(const char* szType, const char* szAddress) { SetPortTexts(szType, szAddress); }

    std::deque<FakeReply> replies;
    std::vector<FakeExchange> exchanges;
};
