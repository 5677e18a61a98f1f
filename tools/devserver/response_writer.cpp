/*
 * Fills HTTP answers, with optional faults shaping their timing and length. AnswerLeadingFault may
 * complete the answer by itself; otherwise SendBody compares the announced length with the bytes
 * to send, then hands over a small body whole or registers a Transfer as content provider. The
 * library calls Transfer::Provide after SendBody has returned, so the state it needs is kept alive
 * by shared pointers. Waits go through StopFlag, so raising it ends them early.
 */
#include "devserver/response_writer.h"

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <vector>

namespace devserver {
namespace {

constexpr size_t kChunkSize = 16384;

// State of one body being written; the library calls the provider once per piece on one thread.
struct Transfer {
    Body body;
    uint64_t sendLimit = 0;  // bytes actually sent before the connection is closed or the body ends
    uint64_t rate = 0;
    std::shared_ptr<const StopFlag> stop;
    std::chrono::steady_clock::time_point start;
    bool started = false;
    std::vector<char> buffer;

    size_t ChunkSize() const {
        if (rate == 0) return kChunkSize;
        // About 50 ms of data per piece: rate 1000 gives 50 bytes, rate 10 gives 1 instead of 0,
        // and rate 1000000 is capped at 16384.
        return static_cast<size_t>(std::clamp<uint64_t>(rate / 20, 1, kChunkSize));
    }

    // Waits until sending from `offset` keeps the average at or below the rate; false when stopping.
    bool Throttle(uint64_t offset) {
        if (!started) {
            start = std::chrono::steady_clock::now();
            started = true;
        }
        if (rate == 0) return true;
        // At 1000 bytes per second, offset 5000 is due 5 seconds after the start.
        auto due = start + std::chrono::microseconds(offset * 1000000 / rate);
        auto now = std::chrono::steady_clock::now();
        return due <= now || stop->SleepFor(due - now);
    }

    bool Provide(size_t offset, size_t length, httplib::DataSink& sink) {
        // Past the bytes we send (a dropped connection or an announced length beyond the real one):
        // returning false makes the library close the connection.
        if (offset >= sendLimit || stop->Raised()) return false;
        size_t count = static_cast<size_t>(std::min<uint64_t>({length, sendLimit - offset, ChunkSize()}));
        if (!Throttle(offset)) return false;
        buffer.resize(count);
        if (!body.read(offset, buffer.data(), count)) return false;
        return sink.write(buffer.data(), count);
    }
};

uint64_t AnnouncedLength(uint64_t size, const Fault* fault) {
    if (!fault || fault->lengthDelta == 0) return size;
    if (fault->lengthDelta < 0) {
        uint64_t cut = static_cast<uint64_t>(-fault->lengthDelta);
        // Compared before subtracting because the type is unsigned: size 100 with delta -30
        // announces 70, and delta -200 gives 0 instead of wrapping round.
        return cut >= size ? 0 : size - cut;
    }
    return size + static_cast<uint64_t>(fault->lengthDelta);
}

}  // namespace

Body Body::FromString(std::string bytes) {
    // Copies of the read function share one string instead of duplicating the bytes.
    auto shared = std::make_shared<std::string>(std::move(bytes));
    Body body;
    body.size = shared->size();
    body.read = [shared](uint64_t offset, char* out, size_t count) {
        if (offset + count > shared->size()) return false;
        std::copy_n(shared->data() + offset, count, out);
        return true;
    };
    return body;
}

Body Body::FromFile(const std::filesystem::path& file, uint64_t offset, uint64_t length, std::string& error) {
    auto stream = std::make_shared<std::ifstream>(file, std::ios::binary);
    if (!*stream) {
        error = "cannot open " + file.string();
        return {};
    }
    Body body;
    body.size = length;
    // The file size is not checked up front: a slice reaching past the end shows up as a short
    // read, which returns false.
    body.read = [stream, offset](uint64_t at, char* out, size_t count) {
        stream->seekg(static_cast<std::streamoff>(offset + at));
        stream->read(out, static_cast<std::streamsize>(count));
        return static_cast<size_t>(stream->gcount()) == count;
    };
    return body;
}

bool AnswerLeadingFault(const Fault* fault, httplib::Response& res, const StopFlag& stop) {
    if (!fault) return false;
    if (fault->delayMs > 0) stop.SleepFor(std::chrono::milliseconds(fault->delayMs));
    if (fault->status == 0) return false;
    res.status = fault->status;
    res.set_content("devserver fault: status " + std::to_string(fault->status) + "\n", "text/plain");
    return true;
}

void SendBody(httplib::Response& res, Body body, const std::string& contentType, const Fault* fault,
              std::shared_ptr<const StopFlag> stop) {
    uint64_t announced = AnnouncedLength(body.size, fault);
    uint64_t sendLimit = std::min(body.size, announced);
    if (fault && fault->dropAfterBytes) sendLimit = std::min(sendLimit, *fault->dropAfterBytes);
    // Announcing more than is sent needs the provider, whatever the size: dropping after 40 bytes
    // of 100 gives sendLimit 40 against announced 100. A shortened length makes both equal, so a
    // small body may still go out whole.
    bool shaped = fault && (fault->rateBytesPerSecond > 0 || sendLimit < announced);
    if (announced == 0 || (!shaped && body.size <= kChunkSize)) {
        // Small or empty bodies go out in one piece (a zero-length provider would mean "no length").
        std::string bytes(static_cast<size_t>(sendLimit), '\0');
        // No header is out yet, so a read error can still become a 500; in Provide it can only
        // break off the connection.
        if (sendLimit > 0 && !body.read(0, bytes.data(), bytes.size())) {
            res.status = 500;
            res.set_content("devserver: read error\n", "text/plain");
            return;
        }
        res.set_content(std::move(bytes), contentType);
        return;
    }
    auto transfer = std::make_shared<Transfer>();
    transfer->body = std::move(body);
    transfer->sendLimit = sendLimit;
    // The rate is copied because the fault belongs to the caller and may be gone when the provider
    // runs.
    transfer->rate = fault ? fault->rateBytesPerSecond : 0;
    transfer->stop = std::move(stop);
    res.set_content_provider(static_cast<size_t>(announced), contentType,
                             [transfer](size_t offset, size_t length, httplib::DataSink& sink) {
                                 return transfer->Provide(offset, length, sink);
                             });
}

}  // namespace devserver
