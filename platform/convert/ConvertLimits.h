// Every bound on what converting a PDF, WebP, HEIF or AVIF file may cost, each with its reason. The
// checks stay beside the work they guard (the readers, the converter's confinement, the tool's wait
// for its answers); this is only where the numbers live.
#pragma once

#include <cstdint>

// A PDF page is rendered at this resolution: a printed colouring page at 300 dpi is what a printer
// prints finely, and an A4 page comes out 2480 x 3508.
inline constexpr double kPageDotsPerInch = 300.0;

// The largest picture a conversion makes, in pixels a side and in all. An A3 page at 300 dpi is 17.4
// megapixels and a phone's photo 12 to 50; a page larger than this (a poster) is rendered at a lower
// resolution that fits, so that its rendering and its PNG stay well inside the memory bound below.
inline constexpr std::uint64_t kMaxConvertedSide = 16384;
inline constexpr std::uint64_t kMaxConvertedPixels = std::uint64_t{64} << 20;

// A book of more pages than this is added only with the pages picked: fifty colouring pages are a
// thick book, and a PDF of hundreds of pages is more likely a manual than a colouring book.
inline constexpr int kMaxPagesWithoutSelection = 50;

// What a converter may map beyond what it has at its start: one picture at kMaxConvertedPixels as
// 16-bit RGBA (512 MiB), the input file, and room for the libraries. Resident memory stays far lower
// for any real page.
inline constexpr std::uint64_t kMaxConverterAddressBytes = std::uint64_t{1024} << 20;

// Processor time for one picture (one page, or one photo): a page renders in a fraction of a second,
// a 12-megapixel HEIC decodes in about one; a file that needs more is one made to.
inline constexpr int kConvertSecondsPerPicture = 20;
// How long the tool waits on the clock for the converter's next answer: room for a busy machine,
// never for a converter that hangs.
inline constexpr int kConvertAnswerMs = kConvertSecondsPerPicture * 3 * 1000;

// The converter's descriptors: stdin (the file's bytes), its channel, stderr on /dev/null, and the
// font files a PDF renderer has open at once.
inline constexpr std::uint64_t kConverterDescriptors = 64;

// The most one picture's PNG may be: the program reads no file larger than this.
inline constexpr std::uint64_t kMaxConvertedPngBytes = std::uint64_t{80} << 20;
// A converter's message that is no picture (a refusal) is at most this long.
inline constexpr std::uint64_t kMaxConverterTextBytes = 4096;
