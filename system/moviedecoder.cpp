// The movie decoder on ffmpeg's libavformat, libavcodec, libswscale and
// libavutil, which core/base/lazylibs loads on the first call so that start-up
// does not. A decoder keeps the file open between frames; each frame asked
// for seeks back to the key frame before it and decodes forward, so any time
// may be asked in any order. Reads are bounded (packets per frame), so a
// damaged file ends in a result rather than an endless loop.

#include "system/moviedecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

struct t_moviedecoder {
    AVFormatContext *format = nullptr;
    AVCodecContext *codec = nullptr;
    SwsContext *scale = nullptr;
    AVPacket *packet = nullptr;
    AVFrame *frame = nullptr;   // the frame being received
    AVFrame *kept = nullptr;    // the best frame for the time asked so far
    uint8_t *scaled = nullptr;  // the converter's own image, see convert_kept
    long scaledstride = 0;
    int stream = -1;
    long width = 0, height = 0;
    double duration = 0;
    double timebase = 0;  // seconds per tick of the stream's timestamps
    int64_t start = 0;    // the stream's first timestamp
};

namespace {

// However a file is damaged, finding one frame reads no more packets than
// this: a movie's key frames are seconds apart, a few hundred packets.
constexpr long kMaxPacketsPerFrame = 20000;

// The widest block of bytes the image converter stores at once (a vector
// register's width, 16 pixels of 32 bits).
constexpr long kScaleBlock = 64;

void quiet_library_once()
{
    // The library writes its complaints about damaged files to stderr; the
    // decoder's results say what went wrong instead.
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

t_moviedecoder_err open_codec(t_moviedecoder *m)
{
    // A file cut off before its index names no streams at all: that is a
    // damaged movie, not one without a picture.
    if (m->format->nb_streams == 0)
        return MOVIEDECODER_ERR_FORMAT;
    const AVCodec *decoder = nullptr;
    const int found = av_find_best_stream(m->format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (found == AVERROR_STREAM_NOT_FOUND)
        return MOVIEDECODER_ERR_NOVIDEO;
    if (found < 0 || !decoder)
        return MOVIEDECODER_ERR_FORMAT;
    AVStream *stream = m->format->streams[found];
    const AVCodecParameters *par = stream->codecpar;
    if (par->width <= 0 || par->height <= 0)
        return MOVIEDECODER_ERR_FORMAT;
    if (par->width > MOVIEDECODER_MAXSIDE || par->height > MOVIEDECODER_MAXSIDE)
        return MOVIEDECODER_ERR_TOOLARGE;
    m->codec = avcodec_alloc_context3(decoder);
    if (!m->codec || avcodec_parameters_to_context(m->codec, par) < 0)
        return MOVIEDECODER_ERR_FORMAT;
    // One thread: a frame asked for is wanted now, and threads would only
    // hold frames back in their queue.
    m->codec->thread_count = 1;
    if (avcodec_open2(m->codec, decoder, nullptr) < 0)
        return MOVIEDECODER_ERR_FORMAT;
    m->stream = found;
    m->width = par->width;
    m->height = par->height;
    m->timebase = av_q2d(stream->time_base);
    m->start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0 && m->timebase > 0)
        m->duration = (double)stream->duration * m->timebase;
    else if (m->format->duration != AV_NOPTS_VALUE && m->format->duration > 0)
        m->duration = (double)m->format->duration / AV_TIME_BASE;
    return MOVIEDECODER_ERR_NONE;
}

// Takes the frames the codec has ready; answers true once the kept frame is
// the one for `target` (a later frame has come, or the first frame starts
// after the target).
bool receive_frames(t_moviedecoder *m, int64_t target, bool &have)
{
    while (avcodec_receive_frame(m->codec, m->frame) >= 0) {
        const int64_t pts = m->frame->best_effort_timestamp;
        const bool after = pts != AV_NOPTS_VALUE && pts > target;
        if (after && have) {
            av_frame_unref(m->frame);
            return true;
        }
        av_frame_unref(m->kept);
        av_frame_move_ref(m->kept, m->frame);
        have = true;
        if (after || pts == target)
            return true;
    }
    return false;
}

// Decodes forward from where the file stands until the frame for `target`.
bool decode_until(t_moviedecoder *m, int64_t target)
{
    bool have = false;
    for (long packets = 0; packets < kMaxPacketsPerFrame; packets++) {
        const int read = av_read_frame(m->format, m->packet);
        if (read < 0)
            break;
        bool done = false;
        if (m->packet->stream_index == m->stream && avcodec_send_packet(m->codec, m->packet) >= 0)
            done = receive_frames(m, target, have);
        av_packet_unref(m->packet);
        if (done)
            return true;
    }
    // The end of the file: the frames the codec still holds.
    if (avcodec_send_packet(m->codec, nullptr) >= 0)
        receive_frames(m, target, have);
    return have;
}

t_moviedecoder_err convert_kept(t_moviedecoder *m, uint8_t *pixels, long rowbytes)
{
    const AVFrame *f = m->kept;
    if (f->width <= 0 || f->height <= 0 || f->width > MOVIEDECODER_MAXSIDE ||
        f->height > MOVIEDECODER_MAXSIDE)
        return MOVIEDECODER_ERR_DECODE;
    // A stream may change its frame size on the way; every frame is scaled
    // to the size the movie announced, which the caller's buffer holds.
    m->scale = sws_getCachedContext(m->scale, f->width, f->height, (AVPixelFormat)f->format,
                                    (int)m->width, (int)m->height, AV_PIX_FMT_RGB32, SWS_BILINEAR,
                                    nullptr, nullptr, nullptr);
    if (!m->scale)
        return MOVIEDECODER_ERR_DECODE;
    // The converter writes into an image of the decoder's own, never the
    // caller's: its vector paths store whole blocks of pixels, so rows whose
    // width is no multiple of the block run on past their end (the last row
    // past the image), and where the row's stride leaves no room for that
    // block they skip the row's last pixels instead. Rows a multiple of 64
    // bytes apart, with a spare row and a block below the last, give every
    // block room; the caller then gets exactly its width of each row.
    if (!m->scaled) {
        m->scaledstride = (m->width * 4 + kScaleBlock - 1) / kScaleBlock * kScaleBlock;
        m->scaled = (uint8_t *)aligned_alloc(
            kScaleBlock, (size_t)(m->scaledstride * (m->height + 1) + kScaleBlock));
        if (!m->scaled)
            return MOVIEDECODER_ERR_DECODE;
    }
    uint8_t *planes[4] = {m->scaled, nullptr, nullptr, nullptr};
    int strides[4] = {(int)m->scaledstride, 0, 0, 0};
    if (sws_scale(m->scale, f->data, f->linesize, 0, f->height, planes, strides) <= 0)
        return MOVIEDECODER_ERR_DECODE;
    for (long y = 0; y < m->height; y++)
        memcpy(pixels + y * rowbytes, m->scaled + y * m->scaledstride, (size_t)(m->width * 4));
    return MOVIEDECODER_ERR_NONE;
}

}  // namespace

t_moviedecoder_err moviedecoder_open(const char *path, t_moviedecoder **out)
{
    if (!out)
        return MOVIEDECODER_ERR_PARAM;
    *out = nullptr;
    if (!path || !*path)
        return MOVIEDECODER_ERR_PARAM;
    quiet_library_once();
    t_moviedecoder *m = new t_moviedecoder;
    const int opened = avformat_open_input(&m->format, path, nullptr, nullptr);
    t_moviedecoder_err err = MOVIEDECODER_ERR_NONE;
    if (opened == AVERROR(ENOENT) || opened == AVERROR(EACCES) || opened == AVERROR(EISDIR))
        err = MOVIEDECODER_ERR_NOTFOUND;
    else if (opened < 0 || avformat_find_stream_info(m->format, nullptr) < 0)
        err = MOVIEDECODER_ERR_FORMAT;
    else
        err = open_codec(m);
    if (!err) {
        m->packet = av_packet_alloc();
        m->frame = av_frame_alloc();
        m->kept = av_frame_alloc();
        if (!m->packet || !m->frame || !m->kept)
            err = MOVIEDECODER_ERR_FORMAT;
    }
    if (err) {
        moviedecoder_close(m);
        return err;
    }
    *out = m;
    return MOVIEDECODER_ERR_NONE;
}

void moviedecoder_close(t_moviedecoder *m)
{
    if (!m)
        return;
    sws_freeContext(m->scale);
    free(m->scaled);
    av_frame_free(&m->kept);
    av_frame_free(&m->frame);
    av_packet_free(&m->packet);
    avcodec_free_context(&m->codec);
    if (m->format)
        avformat_close_input(&m->format);
    delete m;
}

double moviedecoder_duration(const t_moviedecoder *m) { return m ? m->duration : 0; }

void moviedecoder_framesize(const t_moviedecoder *m, long *width, long *height)
{
    if (width)
        *width = m ? m->width : 0;
    if (height)
        *height = m ? m->height : 0;
}

t_moviedecoder_err moviedecoder_frameat(t_moviedecoder *m, double seconds, uint8_t *pixels,
                                        long rowbytes)
{
    if (!m || !pixels || rowbytes < m->width * 4)
        return MOVIEDECODER_ERR_PARAM;
    if (!(seconds > 0))  // negative times and NaN show the first frame
        seconds = 0;
    const double ticks = m->timebase > 0 ? seconds / m->timebase : 0;
    const int64_t target = m->start + (ticks < 9e15 ? (int64_t)ticks : (int64_t)9e15);
    if (av_seek_frame(m->format, m->stream, target, AVSEEK_FLAG_BACKWARD) < 0)
        av_seek_frame(m->format, m->stream, m->start, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY);
    avcodec_flush_buffers(m->codec);
    av_frame_unref(m->kept);
    if (!decode_until(m, target))
        return MOVIEDECODER_ERR_DECODE;
    const t_moviedecoder_err err = convert_kept(m, pixels, rowbytes);
    av_frame_unref(m->kept);
    return err;
}

const char *moviedecoder_errortext(t_moviedecoder_err err)
{
    switch (err) {
    case MOVIEDECODER_ERR_NONE:
        return "no error";
    case MOVIEDECODER_ERR_NOTFOUND:
        return "can't open the file";
    case MOVIEDECODER_ERR_FORMAT:
        return "not a movie, or a damaged one";
    case MOVIEDECODER_ERR_NOVIDEO:
        return "the movie has no picture";
    case MOVIEDECODER_ERR_TOOLARGE:
        return "the movie's frames are too large";
    case MOVIEDECODER_ERR_DECODE:
        return "no picture could be decoded";
    case MOVIEDECODER_ERR_PARAM:
        return "bad argument";
    }
    return "unknown error";
}
