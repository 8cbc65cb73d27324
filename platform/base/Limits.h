// Every bound the program sets on what a file, a picture, a decoder, a converter or the cache of
// decoded pictures may cost, each with its reason. The checks themselves stay beside the work they
// guard (ReadWholeFile, CheckPictureSize, the decoder's and the converter's confinement, the answer's
// checks, the cache); this is only where the numbers live.
#pragma once

#include <cstddef>
#include <cstdint>

// Reading files.

// The most a whole-file read takes by default: 80 MiB. An A3 page at 600 dpi (70 megapixels) fits in
// it even stored uncompressed at one byte a pixel, and the largest picture the readers take (2^28
// pixels) at two and a half bits a pixel; a colouring page takes a few megabytes.
inline constexpr std::uint64_t kMaxWholeFileBytes = std::uint64_t{80} << 20;

// Pictures, checked against the size a file declares before any pixel buffer is allocated: a file of
// a hundred bytes must not make the program allocate gigabytes.

// The longest side: far beyond any page (A0 at 600 dpi is 28 000 pixels tall), and within the signed
// 16 bits that drawing code may count on.
inline constexpr std::uint64_t kMaxPictureSide = 32767;
// The most pixels in all: 268 megapixels, nearly four A3 pages at 600 dpi.
inline constexpr std::uint64_t kMaxPicturePixels = std::uint64_t{1} << 28;

// What one decode may allocate in all (the pixels and what the library keeps besides them, such as a
// progressive JPEG's coefficients). An A3 page at 600 dpi (7016 x 9933) takes 279 MB as RGBA and
// 418 MB as a progressive colour JPEG with the usual half-size colour; the bound keeps the program
// well under 600 MB resident whatever a file asks for.
inline constexpr std::uint64_t kMaxDecodeBytes = std::uint64_t{448} << 20;

// A progressive JPEG of a few hundred bytes can declare thousands of scans, each one a pass over the
// whole picture's coefficients. Encoders write about ten; a file may have at most kMaxJpegScans, and
// fewer when the picture is so large that its scans would pass over more than kMaxJpegScanBlocks
// blocks of 8 x 8 samples in all (a large colour page has about 1.6 million).
inline constexpr int kMaxJpegScans = 100;
inline constexpr std::uint64_t kMaxJpegScanBlocks = 100'000'000;

// Decoder processes.

// Each decode may take this much processor time, and at most kDecodeWallSeconds on the clock, before
// the decoder is ended by its own timer (the program need not be there to end it). A colouring page
// decodes in a few tens of milliseconds; a picture that needs seconds is a picture made to.
inline constexpr int kDecodeSeconds = 5;
// On the clock: room for a decoder kept waiting by a busy machine, never for one that hangs.
inline constexpr int kDecodeWallSeconds = kDecodeSeconds * 4;
// How long the program waits for an answer from a decoder that is working on it: the decoder ends
// itself before that, so this is only for a decoder that stopped its own clock.
inline constexpr int kDecoderAnswerMs = (kDecodeWallSeconds + 5) * 1000;
// A decoder that neither answers nor uses any processor time for this long is stopped, hung or
// starved, not decoding: it is ended and a fresh one takes the request. A colouring page decodes in
// tens of milliseconds, and a decode under way uses processor time all along, so only a decoder that
// will not answer waits this long; a user waits a second or two for a picture, not more.
inline constexpr int kDecoderSilenceMs = 3000;
// How often a waiting program looks at whether its decoder works, has ended, or is silent. Counted in
// these steps, not on the clock, so that a stop of the whole program costs the decoder one step.
inline constexpr int kDecoderWatchStepMs = 250;
// How long the program waits for the spawner to fork a decoder: a fork takes milliseconds, so a
// spawner silent this long is stopped or hung, and is replaced.
inline constexpr int kSpawnAnswerMs = kDecoderSilenceMs;

// A decoder's descriptors: its socket, stdio on /dev/null and the memory files of a picture or two
// and their copies in flight; a handful is plenty, and a reader taken over can hoard no more.
inline constexpr std::uint64_t kDecoderDescriptors = 16;
// A decoder's address space beyond what it has mapped at its start, one decode at kMaxDecodeBytes
// and its input at kMaxWholeFileBytes: room for the libraries' own bookkeeping.
inline constexpr std::uint64_t kDecoderSpareAddressBytes = std::uint64_t{128} << 20;

// Pixels handed back from a decoder. A memory file's pages cost far more the first time a process
// touches them than ever after, so a decoder keeps buffers of up to kMaxKeptPixelBytes and writes them
// again for later pictures, and the program copies pictures of up to kMaxCopiedPixelBytes out of them
// at once. The two are one bound seen from each side: a copy of more than a kept buffer holds would
// be a decoder's lie, and a large picture copied would be held twice.
inline constexpr std::size_t kMaxKeptPixelBytes = std::size_t{48} << 20;
inline constexpr std::uint64_t kMaxCopiedPixelBytes = std::uint64_t{48} << 20;
static_assert(kMaxKeptPixelBytes == kMaxCopiedPixelBytes, "what the decoder keeps, the program copies");

// What the program and a decoder say to each other: fixed sizes, so that each message is one
// datagram of known length.

// The readers one request may name: the formats there are (PNG, GIF, JPEG), and one to spare.
inline constexpr std::size_t kMaxDecodeReaders = 4;
// A reader's registry name, NUL-padded ("png", "jpeg").
inline constexpr std::size_t kReaderNameBytes = 8;
// One reader's reason for a refusal, NUL-terminated: a library's message with the format and the
// picture's size fits with room to spare; a longer one is cut.
inline constexpr std::size_t kRefusalBytes = 480;
// A palette's colours: 8-bit indices, as every palette format has.
inline constexpr std::size_t kMaxColours = 256;

// Converting a PDF, WebP, HEIF or AVIF file, in a converter process of its own.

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
inline constexpr std::uint64_t kMaxConvertedPngBytes = kMaxWholeFileBytes;
// A converter's message that is no picture (a refusal) is at most this long.
inline constexpr std::uint64_t kMaxConverterTextBytes = 4096;

// The cache of decoded pictures.

// 256 MiB. It holds the picture on show and both its neighbours at 2480 x 3508 in any layout the
// readers keep (three 32-bit pictures take 104 MB; grey or palette ones 8.7 MB each), and at
// 7016 x 9933 three grey or palette pictures (70 MB each). A picture larger than the whole budget
// (a 32-bit 7016 x 9933 one is 279 MB) is read anew at each show rather than kept. The bound is the
// same whatever the machine: it stays a small part of any desktop's memory, and no larger than what
// other viewers keep.
inline constexpr std::size_t kPictureCacheBudgetBytes = std::size_t{256} << 20;
