// The device's bulk-in side: answers queued as messages (data phase, sense, status) that
// the host reads with bulk-in transfers. A transfer never crosses a message boundary, as a
// short packet ends a real one. Image data are queued as views of the page buffer, so a
// read costs one copy into the host's buffer.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace pelvox::emulator {

using Bytes = std::vector<uint8_t>;
using SharedBytes = std::shared_ptr<const Bytes>;

class InPipe {
public:
    // One message made of pieces; each piece views `size` bytes of `owner` from `offset`.
    struct Piece {
        SharedBytes owner;
        size_t offset = 0;
        size_t size = 0;
    };
    using Message = std::vector<Piece>;

    void Push(Message message);
    void Push(Bytes bytes);
    // Copies up to `length` bytes of the first message; waits up to timeoutMs for one.
    // Returns the bytes copied, or -1 when nothing arrived in time.
    int Pop(uint8_t* data, int length, unsigned timeoutMs);
    void Clear();
    // Ends every wait once the queued messages are read, so that a disconnect ends the
    // host's transfers at once.
    void Abort();
    bool Empty();

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<Message> messages_;
    bool aborted_ = false;
};

}  // namespace pelvox::emulator
