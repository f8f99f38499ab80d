/*
 * Pairs _FXSTART with _FXEND on one record; _FXEND is called even when _FXSTART answered 0.
 */
#include "host/core/activation.h"

namespace fx {

Activation::Activation(const Plugin& plugin, const HostWindow& window, FxContext& startRecord)
    : plugin_(plugin), window_(window), startRecord_(startRecord), started_(plugin.start(&startRecord) != 0)
{
}

Activation::~Activation()
{
    plugin_.end(&startRecord_);
}

}  // namespace fx
