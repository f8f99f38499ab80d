// A plug-in file's descriptor, exports and resources read from arbitrary
// bytes, as LoadLibrary and fx info read them before anything of the file
// runs, then described as fx info describes them and turned into the files
// fx resources --extract writes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "host/cli/module_text.h"
#include "platform/win16/host_api.h"
#include "tools/fxrc/resource_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    win16::ModuleImage image;
    const std::string why = win16::readModuleImage(std::as_bytes(std::span(data, size)), image);
    if (!why.empty()) {
        if (!image.info.exports.empty() || !image.info.resources.empty()) std::abort();
        return 0;
    }
    if (image.exportSymbols.size() != image.info.exports.size()) std::abort();
    std::size_t total = 0;
    for (const auto& resource : image.info.resources) total += resource.bytes.size();
    if (total > size) std::abort();
    fx::cli::moduleText(image.info);
    fxrc::resourceFiles(image.info.resources);
    return 0;
}
