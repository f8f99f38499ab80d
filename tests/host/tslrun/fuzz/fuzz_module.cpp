// A module whose panel templates are the fuzz table, each resource exactly
// as long as its stream, so reading past one is a heap overflow.
#include <array>

#include "platform/win16/module_descriptor.h"
#include "tests/host/tslrun/fuzz/template_streams.h"

namespace {

constexpr std::size_t kResourceCount = fuzz::kGood.size + 1 + fuzz::kBrokenCount;

constexpr std::array<WIN16RESOURCE, kResourceCount> resources()
{
    std::array<WIN16RESOURCE, kResourceCount> table{};
    std::size_t i = 0;
    for (std::size_t n = 0; n < fuzz::kGood.size; ++n)
        table[i++] = {256, static_cast<WORD>(n), RES_MOVEABLE, static_cast<DWORD>(n), fuzz::kGood.bytes.data()};
    table[i++] = {256, fuzz::kGoodId, RES_MOVEABLE, static_cast<DWORD>(fuzz::kGood.size), fuzz::kGood.bytes.data()};
    for (std::size_t b = 0; b < fuzz::kBroken.size(); ++b)
        table[i++] = {256, static_cast<WORD>(fuzz::kBrokenBaseId + b), RES_MOVEABLE,
                      static_cast<DWORD>(fuzz::kBroken[b].size), fuzz::kBroken[b].bytes.data()};
    return table;
}

constexpr auto kResources = resources();

}  // namespace

extern "C" __attribute__((visibility("default"))) const WIN16MODULEDESCRIPTOR Win16ModuleDescriptor = {
    WIN16_DESCRIPTOR_MAGIC,
    WIN16_DESCRIPTOR_VERSION,
    "FX",
    "Template fuzz table",
    0x030A,
    MODULE_DATA_SINGLE,
    2048,
    0,
    nullptr,
    0,
    nullptr,
    static_cast<WORD>(kResources.size()),
    kResources.data(),
};
