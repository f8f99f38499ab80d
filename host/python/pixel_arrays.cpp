/*
 * Carries pixels between numpy and a run without copying where it can. ArrayPixels checks the
 * incoming array and describes it as a PixelView, which points either into the array's memory or
 * into a packed copy; the object must therefore live as long as its view is used. resultArray goes
 * the other way and gives the run's bytes to a new array, usually with the shape ArrayPixels kept.
 */
#include "host/python/pixel_arrays.h"

#include <fmt/format.h>

#include <memory>

namespace py = pybind11;

namespace fx::python {
namespace {

constexpr const char* kTaken =
    "a numpy uint8 array H x W (grey), or H x W x C with C 1 (grey), 2 (grey + alpha), 3 (RGB) or 4 (RGBA), "
    "or a Pillow image";

// Indexed by the channel count less one, so the order must stay 1, 2, 3, 4 channels.
constexpr run::PixelLayout kLayouts[] = {run::PixelLayout::Grey, run::PixelLayout::GreyAlpha, run::PixelLayout::Rgb,
                                         run::PixelLayout::Rgba};

// Names the dtype and shape for the error message, as in "float64 4 x 5"; an array without
// dimensions is a "scalar".
std::string describe(const py::array& array)
{
    std::string shape;
    for (py::ssize_t i = 0; i < array.ndim(); ++i) shape += fmt::format("{}{}", i == 0 ? "" : " x ", array.shape(i));
    return fmt::format("{} {}", py::str(array.dtype()).cast<std::string>(), shape.empty() ? "scalar" : shape);
}

}  // namespace

ArrayPixels::ArrayPixels(const py::object& image)
{
    if (!py::isinstance<py::array>(image))
        throw py::type_error(fmt::format("fx takes {}, not {}", kTaken,
                                         py::str(py::type::handle_of(image).attr("__name__")).cast<std::string>()));
    // The reference held here keeps the array's memory alive while view_ points into it.
    array_ = py::reinterpret_borrow<py::array>(image);
    // The third dimension exists only when ndim is 3; other arrays count as one channel, and the
    // ndim test below refuses those that are not H x W.
    const py::ssize_t channels = array_.ndim() == 3 ? array_.shape(2) : 1;
    if (!array_.dtype().is(py::dtype::of<std::uint8_t>()) || array_.ndim() < 2 || array_.ndim() > 3 || channels < 1 ||
        channels > 4)
        throw py::type_error(fmt::format("fx takes {}; this array is {}", kTaken, describe(array_)));
    shape_.assign(array_.shape(), array_.shape() + array_.ndim());

    const py::ssize_t height = array_.shape(0);
    const py::ssize_t width = array_.shape(1);
    const py::ssize_t rowBytes = width * channels;
    const py::ssize_t pixelStride = array_.strides(1);
    const py::ssize_t sampleStride = array_.ndim() == 3 ? array_.strides(2) : 1;
    const py::ssize_t rowStride = array_.strides(0);
    view_.width = static_cast<int>(width);
    view_.height = static_cast<int>(height);
    view_.layout = kLayouts[channels - 1];
    const auto* data = static_cast<const std::uint8_t*>(array_.data());
    // Rows of packed pixels, top to bottom, are read where they are.
    if (sampleStride == 1 && pixelStride == channels && rowStride >= rowBytes && height > 0) {
        view_.stride = static_cast<std::size_t>(rowStride);
        // The last row counts only its pixels, since the memory may end there: 3 rows of 10 RGB
        // pixels at stride 40 span 40 * 2 + 30 = 110 bytes, not 120.
        view_.bytes = {data, static_cast<std::size_t>(rowStride * (height - 1) + rowBytes)};
        return;
    }
    copy_.resize(static_cast<std::size_t>(height * rowBytes));
    std::size_t at = 0;
    // Strides are signed, so this also reads flipped or transposed arrays: a negative rowStride
    // walks back through memory from the first row.
    for (py::ssize_t y = 0; y < height; ++y)
        for (py::ssize_t x = 0; x < width; ++x)
            for (py::ssize_t c = 0; c < channels; ++c)
                copy_[at++] = data[y * rowStride + x * pixelStride + c * sampleStride];
    view_.stride = static_cast<std::size_t>(rowBytes);
    view_.bytes = copy_;
}

py::array resultArray(run::Pixels&& pixels, const std::vector<py::ssize_t>& shape)
{
    auto owned = std::make_unique<std::vector<std::uint8_t>>(std::move(pixels.bytes));
    std::uint8_t* data = owned->data();
    // The unique_ptr still owns the bytes while the capsule is made, so they are freed if that
    // throws.
    py::capsule keeper(owned.get(), [](void* bytes) { delete static_cast<std::vector<std::uint8_t>*>(bytes); });
    owned.release();  // the capsule owns it now
    // Given a base object, numpy uses the memory in place and keeps the capsule alive with the
    // array. The dimensions in shape must multiply to the number of bytes held.
    return py::array_t<std::uint8_t>(shape, data, keeper);
}

}  // namespace fx::python
