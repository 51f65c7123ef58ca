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
    bool GetButtonStatus(BYTE* pReport) override
    {
        std::memset(pReport, 0, 7);
        return true;
    }
    void SetPort(const char* szType, const char* szAddress) { SetPortTexts(szType, szAddress); }

    std::deque<FakeReply> replies;
    std::vector<FakeExchange> exchanges;
};
