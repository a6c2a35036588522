#pragma once
// Streams from web addresses (http, https) over Qt Network. The request runs
// on a worker thread with its own event loop while the caller waits, so the
// caller may be any thread, the GUI thread included. The whole body is read
// before the stream is handed out; a body over `maxBytes`, a transfer that
// stalls for `timeoutMs` or one not done within `deadlineMs` (a server that
// trickles) is an IOException.

#include "platform/URL.h"

#include <cstdint>

namespace zarnv2 {

class NetworkStreamHandler : public URLStreamHandler {
public:
    static constexpr int64_t defaultMaxBytes = 1 << 20;
    static constexpr int defaultTimeoutMs = 30000;
    static constexpr int defaultDeadlineMs = 30000;

    explicit NetworkStreamHandler(int64_t maxBytes = defaultMaxBytes, int timeoutMs = defaultTimeoutMs,
                                  int deadlineMs = defaultDeadlineMs)
        : maxBytes_(maxBytes), timeoutMs_(timeoutMs), deadlineMs_(deadlineMs) {}

    std::unique_ptr<InputStream> openStream(const URL& url) override;

private:
    int64_t maxBytes_;
    int timeoutMs_;
    int deadlineMs_;
};

}  // namespace zarnv2
