#include "jpegdecoding.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

#include <jerror.h>

using namespace Qt::StringLiterals;

namespace {

enum class Outcome { Decoded, Failed, TooManyScans, TooLarge, Stopped };

// The decoder's error handling and progress hook: every failure jumps back to checkJpegDecodes
// with what ended the decoding.
struct Decoding
{
    jpeg_error_mgr manager; // first, so that the decoder's pointer to it leads here
    jpeg_progress_mgr progress;
    const std::function<bool()> *stopRequested = nullptr;
    std::jmp_buf back;
    Outcome outcome = Outcome::Decoded;
    char message[JMSG_LENGTH_MAX];
};

Decoding &decodingOf(j_common_ptr info)
{
    return *reinterpret_cast<Decoding *>(info->err);
}

[[noreturn]] void end(j_common_ptr info, Outcome outcome)
{
    Decoding &decoding = decodingOf(info);
    decoding.outcome = outcome;
    std::longjmp(decoding.back, 1);
}

[[noreturn]] void fail(j_common_ptr info)
{
    info->err->format_message(info, decodingOf(info).message);
    // The decoder has no backing store: what passes the memory bound would need one.
    end(info, info->err->msg_code == JERR_NO_BACKING_STORE ? Outcome::TooLarge : Outcome::Failed);
}

// Warnings that mean image data is missing or damaged. The others (stray bytes between
// segments, an unknown JFIF version, ...) leave the picture whole, and many cameras cause them.
bool lostImageData(int code)
{
    return code == JWRN_HIT_MARKER || code == JWRN_JPEG_EOF || code == JWRN_HUFF_BAD_CODE
        || code == JWRN_ARITH_BAD_CODE || code == JWRN_MUST_RESYNC;
}

void onMessage(j_common_ptr info, int level)
{
    if (level < 0 && lostImageData(info->err->msg_code))
        fail(info);
}

// Called for every row of blocks of every scan while the scans are read in.
void onProgress(j_common_ptr info)
{
    if ((*decodingOf(info).stopRequested)())
        end(info, Outcome::Stopped);
    if (reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > MAX_JPEG_SCANS)
        end(info, Outcome::TooManyScans);
}

// Runs between the jump target and the jumps: holds nothing that needs a destructor.
void decode(jpeg_decompress_struct &info, const uchar *data, qsizetype size)
{
    jpeg_create_decompress(&info);
    info.progress = &decodingOf(reinterpret_cast<j_common_ptr>(&info)).progress;
    info.mem->max_memory_to_use = MAX_JPEG_DECODING_BYTES;
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    (void)jpeg_read_header(&info, TRUE);
    info.scale_num = 1;
    info.scale_denom = 8;
    info.dct_method = JDCT_IFAST;
    info.do_fancy_upsampling = FALSE;
    (void)jpeg_start_decompress(&info);
    const JSAMPARRAY rows = info.mem->alloc_sarray(
        reinterpret_cast<j_common_ptr>(&info),
        JPOOL_IMAGE,
        info.output_width * static_cast<JDIMENSION>(info.output_components),
        static_cast<JDIMENSION>(info.rec_outbuf_height));
    while (info.output_scanline < info.output_height)
        (void)jpeg_read_scanlines(&info, rows, static_cast<JDIMENSION>(info.rec_outbuf_height));
    (void)jpeg_finish_decompress(&info);
}

} // namespace

Result<void>
checkJpegDecodes(const uchar *data, qsizetype size, const std::function<bool()> &stopRequested)
{
    jpeg_decompress_struct info {};
    Decoding decoding {};
    info.err = jpeg_std_error(&decoding.manager);
    decoding.manager.error_exit = fail;
    decoding.manager.emit_message = onMessage;
    decoding.progress.progress_monitor = onProgress;
    decoding.stopRequested = &stopRequested;
    if (setjmp(decoding.back) == 0)
        decode(info, data, size);
    jpeg_destroy_decompress(&info);
    switch (decoding.outcome) {
    case Outcome::Decoded:
        return {};
    case Outcome::Stopped:
        return Error { ErrorKind::Cancelled, u"stopped while the JPEG picture was decoded"_s };
    case Outcome::TooManyScans:
        return Error { ErrorKind::InvalidInput,
                       u"the JPEG picture has more than %1 scans, more than encoders write"_s.arg(
                           MAX_JPEG_SCANS) };
    case Outcome::TooLarge:
        return Error { ErrorKind::InvalidInput,
                       u"decoding the JPEG picture takes more than %1 MB"_s.arg(
                           MAX_JPEG_DECODING_BYTES >> 20) };
    case Outcome::Failed:
        break;
    }
    return Error { ErrorKind::InvalidInput,
                   u"the JPEG picture does not decode (%1)"_s.arg(
                       QString::fromLocal8Bit(decoding.message)) };
}
