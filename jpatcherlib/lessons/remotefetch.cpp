// The download client of the remote lessons, on libcurl: HTTPS only, the
// server's certificate and name checked (against the system's authorities,
// or the bundle SSL_CERT_FILE names, as OpenSSL programs do), redirects
// followed only to https addresses, every answer bounded in size and time,
// and a transfer stopped soon after its request is cancelled. Runs on the
// caller's thread (a worker of the remote lessons) and returns when the
// answer is in or given up.

#include "jpatcherlib/lessons/remotelessons.h"

#include "system/curl.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

struct Sink {
    RemoteResponse *response;
    FILE *file;
    int64_t max, got;
    bool toobig;
};

size_t sink_write(char *data, size_t size, size_t count, void *context)
{
    auto *s = (Sink *)context;
    size_t n = size * count;
    if (s->got + (int64_t)n > s->max) {
        s->toobig = true;
        return 0;  // ends the transfer
    }
    s->got += (int64_t)n;
    if (s->file)
        return fwrite(data, 1, n, s->file);
    s->response->body.append(data, n);
    return n;
}

// Called at least about once a second while the transfer waits.
int progress(void *context, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const auto *cancel = (const std::atomic<bool> *)context;
    return cancel && cancel->load() ? 1 : 0;
}

// A server that sends nothing for this long is given up.
const long kStallSeconds = 15;

}  // namespace

bool remotelessons_get(const RemoteRequest &request, RemoteResponse *r)
{
    *r = {};
    const char *url = request.url.c_str();
    const char *out = request.file.empty() ? nullptr : request.file.c_str();
    const int64_t max = request.max;
    if (strncmp(url, "https://", 8) != 0) {
        r->reason = "only https addresses are fetched";
        return false;
    }
    const kiv_curl *curl = curl_load();
    CURL *c = curl ? curl->easy_init() : nullptr;
    if (!c) {
        r->reason = "no download client";
        return false;
    }
    Sink sink = {r, nullptr, max, 0, false};
    if (out && !(sink.file = fopen(out, "wb"))) {
        curl->easy_cleanup(c);
        r->reason = "can't write the download";
        return false;
    }
    curl->easy_setopt(c, CURLOPT_URL, url);
    curl->easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
    curl->easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl->easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl->easy_setopt(c, CURLOPT_MAXREDIRS, 3L);
    curl->easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl->easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (const char *bundle = getenv("SSL_CERT_FILE"); bundle && *bundle)
        curl->easy_setopt(c, CURLOPT_CAINFO, bundle);
    curl->easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 10L);
    curl->easy_setopt(c, CURLOPT_TIMEOUT, request.timeout);
    curl->easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl->easy_setopt(c, CURLOPT_LOW_SPEED_TIME, kStallSeconds);
    curl->easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl->easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl->easy_setopt(c, CURLOPT_XFERINFOFUNCTION, progress);
    curl->easy_setopt(c, CURLOPT_XFERINFODATA, (void *)request.cancel);
    curl->easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, (curl_off_t)max);
    curl->easy_setopt(c, CURLOPT_WRITEFUNCTION, sink_write);
    curl->easy_setopt(c, CURLOPT_WRITEDATA, &sink);
    CURLcode code = curl->easy_perform(c);
    curl->easy_getinfo(c, CURLINFO_RESPONSE_CODE, &r->status);
    curl->easy_cleanup(c);
    bool written = !sink.file || fclose(sink.file) == 0;
    if (sink.toobig || code == CURLE_FILESIZE_EXCEEDED)
        r->reason = "the answer is larger than " + std::to_string(max) + " bytes";
    else if (code == CURLE_ABORTED_BY_CALLBACK)
        r->reason = "cancelled";
    else if (code == CURLE_OPERATION_TIMEDOUT)
        r->reason = "the server did not answer in time";
    else if (code == CURLE_TOO_MANY_REDIRECTS)
        r->reason = "too many redirects";
    else if (code != CURLE_OK)
        r->reason = "the transfer failed (curl error " + std::to_string((int)code) + ")";
    else if (!written)
        r->reason = "can't write the download";
    if (!r->reason.empty() && out)
        remove(out);
    return r->reason.empty();
}
