#pragma once
// The input layout of the component decoders' fuzz targets: a header of the target's own parameters,
// then the component's 126-byte configuration block as far as the input reaches, then the data block
// (whatever is left, possibly short or empty).

#include "ZEMT_GlobalDefinitions.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>

struct TDecoderFuzzInput {
    const uint8_t* Header = nullptr;
    TComponentInformation Component;
    TByteSpan Block;
};

// Nothing when the input is shorter than the header.
inline std::optional<TDecoderFuzzInput> SplitDecoderFuzzInput(const uint8_t* Data, size_t Size, size_t HeaderSize)
{
    if (Size < HeaderSize)
        return std::nullopt;
    TDecoderFuzzInput in;
    in.Header = Data;
    const size_t blockBytes = std::min(Size - HeaderSize, in.Component.ComponentConfiguration.size());
    std::copy_n(Data + HeaderSize, blockBytes, in.Component.ComponentConfiguration.begin());
    in.Block = TByteSpan(Data + HeaderSize + blockBytes, Size - HeaderSize - blockBytes);
    return in;
}
