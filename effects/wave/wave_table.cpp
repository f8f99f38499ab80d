// The wave tables, the plug-in's only floating-point code. The steps run in
// a fixed order in IEEE double (the build keeps the compiler from contracting
// or reordering them), so every build gives the same entries.
#include "effects/wave/wave_table.h"

#include <cmath>

#include "effects/wave/wave_ids.h"

// The constant as written, not 2 pi to full precision: it is a little larger,
// and the entries depend on it.
static const double dTwoPi = 6.283185308;

// Double to entry, truncating toward zero. Entries stay within the
// amplitude (at most 100, the slider's range), so every value fits.
static inline INT Truncate(double d)
{
    return (INT)d;
}

static void FillSmooth(INT* lpTable, INT nAmplitude, INT nPeriod)
{
    for (INT i = 0; i < nPeriod; ++i) {
        double dAngle = ((double)i * dTwoPi) / (double)nPeriod;
        lpTable[i] = Truncate(std::sin(dAngle) * (double)nAmplitude);
    }
}

static void FillSquare(INT* lpTable, INT nAmplitude, INT nPeriod)
{
    INT nQuarter = (INT)(nPeriod / 4);
    INT nHalf = (INT)(nAmplitude / 2);
    for (INT i = 0; i < nPeriod; ++i) lpTable[i] = (i < nQuarter || i >= nPeriod - nQuarter) ? (INT)-nHalf : nHalf;
}

// A running value, restarted at each range's own start and moved by repeated
// addition, never computed as a multiple of the step.
static void FillTriangular(INT* lpTable, INT nAmplitude, INT nPeriod)
{
    INT nQuarter = (INT)(nPeriod / 4);
    double dStep = ((double)nAmplitude / (double)nPeriod) * 2.0;
    double dValue = 0.0;
    INT i = 0;
    for (; i < nQuarter; ++i) {
        lpTable[i] = Truncate(dValue);
        dValue = dValue + dStep;
    }
    dValue = (double)nAmplitude * 0.5;
    for (; i < nPeriod - nQuarter; ++i) {
        lpTable[i] = Truncate(dValue);
        dValue = dValue - dStep;
    }
    dValue = (double)(INT)-nAmplitude * 0.5;
    for (; i < nPeriod; ++i) {
        lpTable[i] = Truncate(dValue);
        dValue = dValue + dStep;
    }
}

void BuildWaveTable(INT* lpTable, INT nShape, INT nAmplitude, INT nPeriod)
{
    HCURSOR hcurPrevious = SetCursor(LoadCursor(0, IDC_WAIT));
    // A period beyond the table would write past it.
    if (nPeriod >= 1 && nPeriod <= WAVE_TABLE_SIZE) {
        switch (nShape) {
        case ID_SMOOTH: FillSmooth(lpTable, nAmplitude, nPeriod); break;
        case ID_SQUARE: FillSquare(lpTable, nAmplitude, nPeriod); break;
        case ID_TRIANGULAR: FillTriangular(lpTable, nAmplitude, nPeriod); break;
        case ID_FLAT:
            for (INT i = 0; i < nPeriod; ++i) lpTable[i] = 0;
            break;
        default: break;
        }
    }
    SetCursor(hcurPrevious);
}
