/*
 * Gives plain function pointers, which carry no object pointer, a way to reach a Services object.
 * The thunks are instantiated once per slot, so a thunk's own address decides which entry of
 * boundServices it reads, at call time. ServiceBinding fills that entry, hands out the matching
 * table and clears the entry when destroyed.
 */
#include "host/core/services.h"

#include <array>
#include <stdexcept>

namespace fx {
namespace {

std::array<Services*, ServiceBinding::kSlots> boundServices{};

template <int Slot>
INT progressThunk(INT done, INT total, INT constant1)
{
    Services* s = boundServices[Slot];
    return s != nullptr ? s->progress(done, total, constant1) : 1;
}

template <int Slot>
DWORD selectImageThunk(DWORD image)
{
    Services* s = boundServices[Slot];
    return s != nullptr ? s->selectImage(image) : 0;
}

template <int Slot>
BYTE* getPixelsThunk(INT zero1, INT x, INT y, INT zero2)
{
    Services* s = boundServices[Slot];
    return s != nullptr ? s->getPixels(zero1, x, y, zero2) : nullptr;
}

template <int Slot>
INT putRowThunk(INT x, INT y, INT n, const BYTE* pixels, INT nAgain)
{
    Services* s = boundServices[Slot];
    return s != nullptr ? s->putRow(x, y, n, pixels, nAgain) : 0;
}

template <int Slot>
constexpr ServiceTable tableFor()
{
    return {progressThunk<Slot>, selectImageThunk<Slot>, getPixelsThunk<Slot>, putRowThunk<Slot>};
}

// Needs one tableFor per slot: if kSlots grows alone, the added tables hold null pointers.
constexpr std::array<ServiceTable, ServiceBinding::kSlots> kTables{tableFor<0>(), tableFor<1>()};

}  // namespace

ServiceBinding::ServiceBinding(Services& services, int slot) : slot_(slot)
{
    if (slot < 0 || slot >= kSlots) throw std::invalid_argument("no such service slot");
    // A constructor that throws runs no destructor, so the slot's present owner stays bound.
    if (boundServices[static_cast<std::size_t>(slot)] != nullptr) throw std::logic_error("service slot in use");
    boundServices[static_cast<std::size_t>(slot)] = &services;
    table_ = kTables[static_cast<std::size_t>(slot)];
}

ServiceBinding::~ServiceBinding()
{
    boundServices[static_cast<std::size_t>(slot_)] = nullptr;
}

}  // namespace fx
