// numpy arrays of 8-bit pixels as the run component takes and gives them.
#pragma once

#include <pybind11/numpy.h>

#include <cstdint>
#include <vector>

#include "host/run/effect_run.h"

namespace fx::python {

// An array's pixels for a run: a view of its own bytes when its rows are
// packed pixels (any row stride), else of a packed copy held here.
class ArrayPixels {
public:
    // Throws TypeError for an array that is not uint8 H x W or H x W x C
    // (C 1 to 4) or not a numpy array at all.
    explicit ArrayPixels(const pybind11::object& image);

    const run::PixelView& view() const { return view_; }
    // The shape a result gives back: the array's own.
    const std::vector<pybind11::ssize_t>& shape() const { return shape_; }

private:
    pybind11::array array_;
    std::vector<std::uint8_t> copy_;
    std::vector<pybind11::ssize_t> shape_;
    run::PixelView view_;
};

// The result as a new array of `shape`, owning its bytes (no copy).
pybind11::array resultArray(run::Pixels&& pixels, const std::vector<pybind11::ssize_t>& shape);

}  // namespace fx::python
