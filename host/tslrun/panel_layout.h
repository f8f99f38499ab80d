// Where every item of a panel goes inside the rectangle given at creation.
//
// How the layout fields are read (all sizes in dialog units; characters are
// 8 x 16 pixels here, so one unit is 2 pixels across and 2 down):
// - byte 6: a group's children stacked top to bottom (0) or side by side (1);
// - byte 4: the item's alignment across its parent's direction: 0 start,
//   1 centred, 3 end, 4 stretched to the parent's full breadth;
// - words 10 and 12: on a group, the gap between its children across and down
//   (negative: none);
// - words 14 and 16: on a group, its inner margin across and down;
// - words 22 and 24: the item's minimum width and height;
// - bytes 5, 7, 8 and the text class are carried but not used.
// An item's natural size comes from its class (texts by their length, picture
// buttons by their face, sliders a fixed track), grown to its minimum; a frame
// group adds its border and, when it has a text, a caption band. Children get
// their natural length along the direction in template order; whatever does
// not fit is cut at the parent's inner edge, so every rectangle lies inside
// the panel. The result depends only on the template and the rectangle.
#pragma once

#include <vector>

#include "host/tslrun/panel_template.h"
#include "platform/win16/win16.h"

namespace tsl {

// One rectangle per item of tpl.items, in the panel's client coordinates
// (right and bottom exclusive); items[0], the panel, gets 0, 0, width, height.
std::vector<RECT> layoutPanel(const PanelTemplate& tpl, int width, int height);

}  // namespace tsl
