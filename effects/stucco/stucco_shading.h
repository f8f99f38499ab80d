// Stucco's last phase: every result pixel of the region from the source and
// the work plane. Away from the region's border an embossing relief comes
// first (edges facing the light lifted, strong edges turned away from it
// black); then the plane's value shades the pixel: cracks darkened, crack
// walls lifted or sunk, untouched pixels slightly brightened.
#pragma once

#include "framework/plugin/fx_context.h"
#include "platform/win16/win16.h"

// Relief kernels over a 3 x 3 lightness neighbourhood, row-major.
extern const INT GRAD_DOWN[9];   // the lower row brighter than the upper
extern const INT GRAD_UP[9];     // the upper row brighter than the lower
extern const INT GRAD_RIGHT[9];  // the right column brighter than the left
extern const INT GRAD_LEFT[9];   // the left column brighter than the right

// Divisors of a crack's components, by Brightness 0..10.
extern const INT CrackDivisor[11];
// Percentages by a component value that lift it at most to 254; rebuilt at
// the start of every pass.
extern INT LiftFactor[256];

// L0..L8: the lightness of the 3 x 3 pixels around the current pixel.
extern INT anLightness[9];

void BuildLiftFactor(void);
// Fills anLightness for the pixel at index i = x - left of the current row,
// from the lightness of the rows above, here and below.
void LoadLightnessNeighbourhood(INT i);
// The sum of weight x lightness over the neighbourhood, clamped to 0..255.
INT ApplyKernel(const INT* lpnKernel);
// Shades a colour (three components, in place) by its plane value.
void ShadeByPlane(BYTE* lpbColour, BYTE bPlane, LONG lDivisor);
// The pass over rows; the source cache must be set up for the region. 0 when
// the user cancelled, a plane row cannot be read back or a row is refused.
INT ShadeStuccoRows(FxContext* lpContext, LONG lDivisor);
