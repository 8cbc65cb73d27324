// A decoder's answer for a grey picture: its size, its rows' length and how its pixels come over.
// The answer tests build it to check the program's side; the misbehaving reader lies with it.
#pragma once

#include "platform/protocol/DecoderProtocol.h"

#include <QImage>

#include <cstdint>

inline TDecodeAnswer GreyAnswer(int width, int height, std::uint64_t bytesPerLine,
                                TPixelHandover handover = TPixelHandover::Sealed)
{
    TDecodeAnswer answer;
    answer.Status = static_cast<std::uint32_t>(TDecodeStatus::Decoded);
    answer.Width = width;
    answer.Height = height;
    answer.Layout = QImage::Format_Grayscale8;
    answer.BytesPerLine = bytesPerLine;
    answer.Handover = static_cast<std::uint32_t>(handover);
    return answer;
}
