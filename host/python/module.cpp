// _fx: the effects over numpy arrays, for the package fx around it.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "host/python/array_run.h"
#include "host/python/module_paths.h"
#include "host/python/option_data.h"
#include "host/run/effect_options.h"
#include "host/run/escaped_text.h"

namespace py = pybind11;

// Fills in the module object when Python imports _fx. The functions registered here are thin: each
// converts its arguments and hands over to fx::python or fx::run, so rules about effects belong
// there.
PYBIND11_MODULE(_fx, m)
{
    m.doc() = "The effects of fx over numpy arrays; use the package fx.";
    // Static, so that the apply lambda can name both exceptions without capturing them and they
    // outlive this function.
    static py::exception<std::runtime_error> error(m, "Error");
    error.doc() = "A run of fx failed: its input, its output or the effect (the message is fx's).";
    // The third argument makes fx.Error the base class, so Python code catching fx.Error catches a
    // cancelled run too.
    static py::exception<std::runtime_error> cancelled(m, "Cancelled", error.ptr());
    cancelled.doc() = "A run was cancelled by its progress callback; nothing was written.";

    m.def("effects", &fx::run::knownEffectNames, "The names of the effects this fx was built with.");
    m.def("options", &fx::python::optionRows, py::arg("effect"),
          "The options of an effect: one dict per option (name, option, kind, range or choices, unit, default, "
          "help), in the order they are applied.");
    m.def("options_text", &fx::python::effectOptionsText, "Every effect's options, as the docstrings list them.");
    m.def(
        "fx_program", [] { return fx::python::fxProgram().string(); }, "The fx program beside this module.");
    // Bytes go in and out because the text need not be valid UTF-8, which a Python str argument
    // would have to be.
    m.def(
        "escaped", [](const py::bytes& text) { return py::bytes(fx::run::escaped(std::string(text))); },
        py::arg("text"), "Text as fx's messages show it, control characters as escapes (\\n, \\x1b); bytes to bytes.");
    // No argument has a default, so the caller passes all six, with None where region, seed or
    // progress is not wanted.
    m.def(
        "apply",
        [](const std::string& effect, const py::object& image, const py::object& region, const py::object& seed,
           const py::object& progress, const py::dict& options) {
            return fx::python::applyToArray({effect, image, region, seed, progress, options}, {error, cancelled});
        },
        py::arg("effect"), py::arg("image"), py::arg("region"), py::arg("seed"), py::arg("progress"),
        py::arg("options"), "fx.apply over a numpy array; see fx.apply.");
}
