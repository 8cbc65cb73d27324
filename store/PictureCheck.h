// What the program makes of a picture file: which reader takes its bytes, tried in the program's own
// order (PNG, then GIF, then JPEG), and for a concealed file whether it will show and, if not, why.
// One asks with the bytes or with the file's path; nothing here writes, renames or shows anything.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

struct TPictureSummary {
    std::string Format;  // the reader's name: "PNG", "GIF" or "JPEG"
    int Width = 0;
    int Height = 0;
};

// Decodes plain (not concealed) picture bytes as showing a picture does. When no reader takes them,
// returns nothing and sets reason to the refusal of the reader whose signature the bytes carry (for a
// damaged file that explains the damage), or to "not a PNG, GIF or JPEG picture" when they carry none.
std::optional<TPictureSummary> DecodePicture(std::span<const std::uint8_t> bytes, std::string& reason);

enum class TFileVerdict {
    Shows,         // concealed, and a reader takes the revealed bytes
    Unreadable,    // the file cannot be read at all (missing, a folder, no permission)
    TooShort,      // fewer than 11 bytes: showing it fails with "Read beyond end of file"
    Plain,         // a picture that was never concealed
    Damaged,       // concealed, but its reader refuses the revealed bytes
    DamagedPlain,  // not concealed, and its reader refuses it as well
    NotAPicture,   // neither the bytes nor the revealed bytes start like a PNG, GIF or JPEG file
};

struct TFileCheck {
    TFileVerdict Verdict = TFileVerdict::NotAPicture;
    TPictureSummary Picture;  // for Shows and Plain
    std::string Reason;       // for Unreadable, Damaged and DamagedPlain: the file system's or reader's words
    std::size_t Size = 0;     // bytes in the file, once it could be read
};

// Says what showing a file of these bytes would come to.
TFileCheck CheckPictureBytes(std::span<const std::uint8_t> bytes);
// Reads the file at path once and says what showing it would come to; bytes gets what was read, so
// that a caller goes on with exactly the bytes that were checked.
TFileCheck CheckPictureFile(const std::string& path, std::vector<std::uint8_t>& bytes);
TFileCheck CheckPictureFile(const std::string& path);
