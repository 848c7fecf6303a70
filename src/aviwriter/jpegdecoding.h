#pragma once

#include <functional>

#include <QtGlobal>

#include "platform/result.h"

// Bounds of one decoding, so that a small crafted picture (a huge stated size, scans of nothing
// but runs of empty blocks) cannot hold the tool for minutes or take gigabytes. Each scan costs a
// pass over the blocks of its components, and a progressive picture holds all its coefficients,
// 128 bytes per 8x8 block: 6 bytes a pixel in full colour, 3 with colour at half resolution.
// - Cameras write one scan, editors and web optimisers about ten; none writes 100.
// - 1 GiB holds a progressive picture of about 175 megapixels in full colour and, at half colour
//   resolution, the largest picture that video players decode (about 16255x16255).
constexpr int MAX_JPEG_SCANS = 100;
constexpr qint64 MAX_JPEG_DECODING_BYTES = qint64(1) << 30;

// Decodes the JPEG in data[0, size) once and fails, with a message for the user, when the
// decoder gives up, finds image data missing or damaged, or the picture passes the bounds above.
// A frame header that claims a larger picture than the file holds passes a walk over the markers
// but fails here. Decoding runs at an eighth of the picture's size, which still reads all of its
// coded data. stopRequested is asked between rows of blocks; true ends the decoding at once with
// an error of kind Cancelled.
Result<void>
checkJpegDecodes(const uchar *data, qsizetype size, const std::function<bool()> &stopRequested);
