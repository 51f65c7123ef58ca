/*
 * Hands queued messages to a waiting reader; one mutex guards the queue and the abort flag. Pop
 * uses up the first message piece by piece, moving offsets and leaving the shared buffers
 * unchanged, so a short read leaves the rest for the next call.
 */
#include "tests/emulator/in_pipe.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace pelvox::emulator {

void InPipe::Push(Message message)
{
    std::lock_guard<std::mutex> lock(mutex_);
    messages_.push_back(std::move(message));
    ready_.notify_all();
}

void InPipe::Push(Bytes bytes)
{
    // Taken before the move below, which empties `bytes`.
    const size_t n = bytes.size();
    Push(Message{Piece{std::make_shared<const Bytes>(std::move(bytes)), 0, n}});
}

int InPipe::Pop(uint8_t* data, int length, unsigned timeoutMs)
{
    std::unique_lock<std::mutex> lock(mutex_);
    if (!ready_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return !messages_.empty() || aborted_; }))
        return -1;
    if (messages_.empty()) return -1;
    Message& m = messages_.front();
    size_t copied = 0;
    while (!m.empty() && copied < static_cast<size_t>(length)) {
        Piece& p = m.front();
        const size_t n = std::min(p.size, static_cast<size_t>(length) - copied);
        std::memcpy(data + copied, p.owner->data() + p.offset, n);
        copied += n;
        p.offset += n;
        p.size -= n;
        if (p.size == 0) m.erase(m.begin());
    }
    // A 100-byte message read 64 bytes at a time gives 64, then 36. A message without pieces gives
    // 0, like a zero-length packet, and not -1.
    if (m.empty()) messages_.pop_front();
    return static_cast<int>(copied);
}

void InPipe::Clear()
{
    std::lock_guard<std::mutex> lock(mutex_);
    messages_.clear();
}

void InPipe::Abort()
{
    std::lock_guard<std::mutex> lock(mutex_);
    aborted_ = true;
    ready_.notify_all();
}

bool InPipe::Empty()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return messages_.empty();
}

}  // namespace pelvox::emulator
