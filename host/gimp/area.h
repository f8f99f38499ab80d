// A rectangle of a drawable, in its own coordinates.
#pragma once

namespace fx::gimp {

struct Area {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

}  // namespace fx::gimp
