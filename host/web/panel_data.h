// A settings panel as data for the page: the items host/run reads, as JSON.
#pragma once

#include <span>
#include <string>

#include "host/run/panel_items.h"

namespace fx::web {

using run::bitmapFileName;
using run::cursorFileName;
using run::cursorHotSpot;
using run::PanelItem;
using run::readPanel;

// {"items":[...]} with each item's fields; colours as "#RRGGBB", rectangles
// as [left, top, right, bottom] (right and bottom exclusive).
std::string panelJson(std::span<const PanelItem> items);

}  // namespace fx::web
