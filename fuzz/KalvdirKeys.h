// The directory tool's scrambling keys taken from the front of a fuzzer's input.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>

#include "tools/kalvdir/DirectoryTool.h"

namespace fuzz {

inline kalvdir::Keys ConsumeKeys(FuzzedDataProvider& input) {
    kalvdir::Keys keys;
    keys.start = input.ConsumeIntegral<uint16_t>();
    keys.multiplier = input.ConsumeIntegral<uint16_t>();
    keys.addend = input.ConsumeIntegral<uint16_t>();
    return keys;
}

}  // namespace fuzz
