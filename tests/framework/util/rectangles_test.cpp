// The rectangle operations' figures, a destination that is also a source,
// and an untouched destination when there is no overlap.
#include "framework/util/rectangles.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace {

// Runs the rectangle operations on small inputs and compares whole results. RECT values are copied
// into a local type that has equality and printing, and one wrapper per operation builds the
// RECTs, makes the call and packs the return value and the resulting rectangle into an Outcome.
// Two tests walk tables of such outcomes; the last calls the operations directly, because the
// wrappers use separate RECTs for destination and sources and so cannot show aliasing.
struct Rect {
    INT left, top, right, bottom;
    bool operator==(const Rect&) const = default;
};

// gtest finds this by argument-dependent lookup and prints the edges when a comparison fails.
std::ostream& operator<<(std::ostream& out, const Rect& r)
{
    return out << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

RECT ToRECT(const Rect& r)
{
    return RECT{r.left, r.top, r.right, r.bottom};
}

Rect FromRECT(const RECT& rc)
{
    return Rect{rc.left, rc.top, rc.right, rc.bottom};
}

// Four different values, none of them an expected edge in the tables, so a partly written
// destination cannot pass for an untouched one.
const Rect kMarker{111, 222, 333, 444};  // what a destination holds before the call
// Edges are inclusive, so width is right - left + 1: here -1 - 0 + 1 = 0, and the height likewise.
const Rect kEmpty{0, 0, -1, -1};

// Pairs the return value with the rectangle so that one comparison checks both.
struct Outcome {
    INT nResult;  // 1 for the operations without a result
    Rect rc;
    bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Outcome& o)
{
    return out << o.nResult << " " << o.rc;
}

Outcome Union(Rect a, Rect b)
{
    RECT rcDest = ToRECT(kMarker), rcA = ToRECT(a), rcB = ToRECT(b);
    RectUnion(&rcDest, &rcA, &rcB);
    return {1, FromRECT(rcDest)};
}

// The destination starts as kMarker, so a case without overlap can expect 0 together with kMarker,
// proving that nothing was written.
Outcome Intersect(Rect a, Rect b)
{
    RECT rcDest = ToRECT(kMarker), rcA = ToRECT(a), rcB = ToRECT(b);
    INT n = RectIntersect(&rcDest, &rcA, &rcB);
    return {n, FromRECT(rcDest)};
}

// Works in place: the rectangle cut from is also the destination, so "unchanged" in the table
// means that r comes back as it went in.
Outcome Subtract(Rect r, Rect s)
{
    RECT rc = ToRECT(r), rcS = ToRECT(s);
    RectSubtract(&rc, &rcS);
    return {1, FromRECT(rc)};
}

Outcome ClampTo(Rect r, INT nMinX, INT nMinY, INT nMaxX, INT nMaxY)
{
    RECT rc = ToRECT(r);
    RectClampTo(&rc, nMinX, nMinY, nMaxX, nMaxY);
    return {1, FromRECT(rc)};
}

// lFactor is 16.16 fixed point: 0x10000 is 1, 0x8000 is 0.5 and 0x18000 is 1.5.
Outcome Scale(Rect r, LONG lFactor)
{
    RECT rc = ToRECT(r);
    RectScale(&rc, lFactor);
    return {1, FromRECT(rc)};
}

TEST(Rectangles, Figures)
{
    const Rect r{0, 0, 9, 9};
    struct {
        const char* pszWhat;
        // std::function lets lambdas with and without captures share one table; the subtract cases
        // capture r by copy.
        std::function<Outcome()> lpfn;
        Outcome want;
    } aCases[] = {
        {"union",
         [] {
             return Union({0, 0, 9, 9}, {5, 5, 20, 15});
         },
         {1, {0, 0, 20, 15}}},
        {"union, each edge from its own side",
         [] {
             return Union({-5, 3, 2, 4}, {0, -8, 1, 1});
         },
         {1, {-5, -8, 2, 4}}},
        {"union takes an empty input as it is",
         [] {
             // No special case for empty: the smaller left and top are kEmpty's 0, not 5, so the
             // result grows to the origin.
             return Union(kEmpty, {5, 5, 9, 9});
         },
         {1, {0, 0, 9, 9}}},

        {"intersect at a corner pixel",
         [] {
             // The larger left and top are 9 and the smaller right and bottom are 9, which leaves
             // one pixel and not nothing.
             return Intersect({0, 0, 9, 9}, {9, 9, 20, 20});
         },
         {1, {9, 9, 9, 9}}},
        {"intersect: side by side",
         [] {
             return Intersect({0, 0, 9, 9}, {10, 0, 20, 9});
         },
         {0, kMarker}},
        {"intersect: b left of a",
         [] {
             return Intersect({10, 0, 20, 9}, {0, 0, 9, 9});
         },
         {0, kMarker}},
        {"intersect: one above the other",
         [] {
             return Intersect({0, 0, 9, 9}, {0, 10, 9, 20});
         },
         {0, kMarker}},
        {"intersect: b above a",
         [] {
             return Intersect({0, 10, 9, 20}, {0, 0, 9, 9});
         },
         {0, kMarker}},
        {"intersect: a strip",
         [] {
             return Intersect({0, 0, 9, 9}, {2, 3, 5, 20});
         },
         {1, {2, 3, 5, 9}}},
        {"intersect: b inside a",
         [] {
             return Intersect({0, 0, 9, 9}, {2, 2, 3, 3});
         },
         {1, {2, 2, 3, 3}}},
        {"intersect: the empty rectangle overlaps nothing",
         [] {
             // kEmpty's origin lies inside the other rectangle, yet the smaller right, -1, is
             // below the larger left, 0.
             return Intersect(kEmpty, {-5, -5, 5, 5});
         },
         {0, kMarker}},
        {"intersect: right < left overlaps nothing",
         [] {
             return Intersect({0, 0, 9, 9}, {5, 0, 3, 9});
         },
         {0, kMarker}},
        {"intersect: bottom < top overlaps nothing",
         [] {
             return Intersect({0, 5, 9, 3}, {0, 0, 9, 9});
         },
         {0, kMarker}},

        {"subtract the top band",
         [=] {
             // The band covers r's full width and reaches its top, so the new top is the row after
             // the band's inclusive bottom: 3 + 1 = 4.
             return Subtract(r, {0, 0, 9, 3});
         },
         {1, {0, 4, 9, 9}}},
        {"subtract the bottom band",
         [=] {
             return Subtract(r, {0, 6, 9, 9});
         },
         {1, {0, 0, 9, 5}}},
        {"subtract the left band",
         [=] {
             return Subtract(r, {0, 0, 3, 9});
         },
         {1, {4, 0, 9, 9}}},
        {"subtract the right band",
         [=] {
             return Subtract(r, {6, 0, 9, 9});
         },
         {1, {0, 0, 5, 9}}},
        {"subtract a wider top band",
         [=] {
             return Subtract(r, {-5, -5, 20, 3});
         },
         {1, {0, 4, 9, 9}}},
        {"subtract a hole: unchanged",
         [=] {
             // What is left around a hole is not a single rectangle, so r must stay whole. The
             // same holds for the bands through the middle and the corner below.
             return Subtract(r, {2, 2, 5, 5});
         },
         {1, r}},
        {"subtract a band across: unchanged",
         [=] {
             return Subtract(r, {0, 3, 9, 5});
         },
         {1, r}},
        {"subtract a band down the middle: unchanged",
         [=] {
             return Subtract(r, {3, 0, 5, 9});
         },
         {1, r}},
        {"subtract a corner: unchanged",
         [=] {
             return Subtract(r, {0, 0, 3, 3});
         },
         {1, r}},
        {"subtract something disjoint: unchanged",
         [=] {
             return Subtract(r, {20, 20, 30, 30});
         },
         {1, r}},
        {"subtract all of it",
         [=] {
             return Subtract(r, {-5, -5, 20, 20});
         },
         {1, kEmpty}},
        {"subtract from an empty rectangle",
         [] {
             return Subtract(kEmpty, {-5, -5, 20, 20});
         },
         {1, kEmpty}},
        {"subtract from one without rows",
         [] {
             // An input that is already empty keeps its own edges; it is not rewritten as kEmpty.
             return Subtract({0, 5, 9, 4}, {0, 0, 9, 9});
         },
         {1, {0, 5, 9, 4}}},

        {"clamp",
         [] {
             return ClampTo({-5, 3, 50, 60}, 0, 0, 40, 40);
         },
         {1, {0, 3, 40, 40}}},
        {"clamp each edge on its own axis",
         [] {
             // A rectangle wholly outside the limits collapses onto their corner: x 50 and 60 both
             // become 40, y -10 and -5 both become 0. The different maxima, 40 and 30, would
             // expose mixed-up axes.
             return ClampTo({50, -10, 60, -5}, 0, 0, 40, 30);
         },
         {1, {40, 0, 40, 0}}},
        {"clamp with min above max tests min first",
         [] {
             // 5 is both below the minimum 10 and above the maximum 0; testing the maximum first
             // would give 0 instead of 10. 50 is not below 10, so it goes to 0.
             return ClampTo({5, 5, 50, 50}, 10, 10, 0, 0);
         },
         {1, {10, 10, 0, 0}}},

        {"scale by 0.5",
         [] {
             // Right and bottom scale as exclusive edges and are then made inclusive again: (9 +
             // 1) * 0.5 - 1 = 4, so 10 pixels become 5.
             return Scale({0, 0, 9, 9}, 0x8000);
         },
         {1, {0, 0, 4, 4}}},
        {"scale an offset rectangle by 0.5",
         [] {
             return Scale({10, 10, 19, 19}, 0x8000);
         },
         {1, {5, 5, 9, 9}}},
        {"scale by 2",
         [] {
             return Scale({1, 1, 2, 2}, 0x20000);
         },
         {1, {2, 2, 5, 5}}},
        {"scale rounds each edge",
         [] {
             // Left is 3 * 0.5 = 1.5, rounded to 2, while right is (3 + 1) * 0.5 - 1 = 1. A single
             // pixel can therefore scale to an empty rectangle.
             return Scale({3, 3, 3, 3}, 0x8000);
         },
         {1, {2, 2, 1, 1}}},
        {"scale negative edges",
         [] {
             // The right edge -1 stays put, since (-1 + 1) * 0.5 - 1 = -1.
             return Scale({-10, -10, -1, -1}, 0x8000);
         },
         {1, {-5, -5, -1, -1}}},
        {"scale by 1.5",
         [] {
             return Scale({2, 4, 5, 7}, 0x18000);
         },
         {1, {3, 6, 8, 11}}},
        {"scaled edges stop at the 16-bit range",
         [] {
             // Left would be -40000 and right 20001 * 2 - 1 = 40001; both are held at the limits
             // of a 16-bit INT instead of wrapping round.
             return Scale({-20000, 0, 20000, 1}, 0x20000);
         },
         {1, {-32768, 0, 32767, 3}}},
    };
    for (const auto& c : aCases) EXPECT_EQ(c.lpfn(), c.want) << c.pszWhat;
}

// Every edge is inclusive: rectangles that touch share the touching line,
// whichever of the two comes first; one pixel apart, they share nothing.
TEST(Rectangles, IntersectionIsTheSameInEitherOrder)
{
    // Each expected outcome is written once and must hold for both argument orders, including the
    // untouched kMarker when the two are apart.
    struct {
        const char* pszWhat;
        Rect a, b;
        Outcome want;
    } aCases[] = {
        {"a corner pixel", {0, 0, 9, 9}, {9, 9, 20, 20}, {1, {9, 9, 9, 9}}},
        {"the other corner pixel", {0, 9, 9, 20}, {9, 0, 20, 9}, {1, {9, 9, 9, 9}}},
        {"a shared column", {0, 0, 9, 9}, {9, 0, 20, 9}, {1, {9, 0, 9, 9}}},
        {"a shared row", {0, 0, 9, 9}, {0, 9, 9, 20}, {1, {0, 9, 9, 9}}},
        {"part of a shared column", {0, 0, 9, 9}, {9, 4, 12, 30}, {1, {9, 4, 9, 9}}},
        {"a pixel on the edge", {0, 0, 5, 5}, {5, 2, 5, 2}, {1, {5, 2, 5, 2}}},
        {"negative edges", {-10, -10, -1, -1}, {-1, -20, 5, -10}, {1, {-1, -10, -1, -10}}},
        {"a column apart", {0, 0, 9, 9}, {10, 0, 20, 9}, {0, kMarker}},
        {"a row apart", {0, 0, 9, 9}, {0, 10, 9, 20}, {0, kMarker}},
        {"diagonally apart", {0, 0, 9, 9}, {10, 10, 20, 20}, {0, kMarker}},
        {"a column apart, overlapping rows", {0, 0, 9, 9}, {10, -5, 12, 30}, {0, kMarker}},
    };
    for (const auto& c : aCases) {
        EXPECT_EQ(Intersect(c.a, c.b), c.want) << c.pszWhat << ": a then b";
        EXPECT_EQ(Intersect(c.b, c.a), c.want) << c.pszWhat << ": b then a";
    }
}

// An operation must not read back a source edge that it has already overwritten through the
// destination.
TEST(Rectangles, DestinationMayBeASource)
{
    RECT rcA{0, 0, 9, 9}, rcB{5, -5, 20, 5};
    RectUnion(&rcA, &rcA, &rcB);
    EXPECT_EQ(FromRECT(rcA), (Rect{0, -5, 20, 9}));

    // The union overwrote rcA, so it is set again. rcB still holds its first value, and this time
    // the destination is the second source.
    rcA = RECT{0, 0, 9, 9};
    EXPECT_EQ(RectIntersect(&rcB, &rcA, &rcB), 1);
    EXPECT_EQ(FromRECT(rcB), (Rect{5, 0, 9, 5}));

    RECT rc{0, 0, 9, 9};
    // Both arguments are the same object, so an edge changed early would alter what is being
    // subtracted; the result must still be kEmpty.
    RectSubtract(&rc, &rc);
    EXPECT_EQ(FromRECT(rc), kEmpty);
}

}  // namespace
