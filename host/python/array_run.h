// fx.apply over an array: the settings checked as fx apply checks them, the
// run made with the GIL released, one run of the process at a time.
#pragma once

#include <pybind11/numpy.h>

#include <string>

namespace fx::python {

// What fx.apply was called with; `region` and `seed` may be None,
// `progress` None or a callable (done, total) -> bool.
struct ArrayCall {
    std::string effect;
    pybind11::object image;
    pybind11::object region;
    pybind11::object seed;
    pybind11::object progress;
    pybind11::dict options;
};

// The module's exceptions: fx.Error, and fx.Cancelled (one of them).
struct ModuleErrors {
    pybind11::object error;
    pybind11::object cancelled;
};

// The result, a new array of the image's shape. Raises ValueError for a
// setting fx apply refuses (before any pixel is read), TypeError for an
// image of another kind, fx.Error when the run fails, fx.Cancelled when
// `progress` answered true and KeyboardInterrupt after Ctrl-C; what
// `progress` raises passes through. Nothing is kept of a run that ends so.
pybind11::array applyToArray(const ArrayCall& call, const ModuleErrors& errors);

}  // namespace fx::python
