// The wave tables of period 50 that the tests hold the plug-in against,
// written out entry by entry (never computed here), by quarters: entries
// 0-11, the middle 12-37, and 38-49.
#pragma once

#include <array>

#include "platform/win16/win16.h"

namespace wave_test {

// clang-format off
// Smooth, amplitude 50: 50 is never reached, and entry 25 is 0 although its
// sine is a tiny negative number.
inline constexpr std::array<INT, 50> kSmooth50 = {
    0, 6, 12, 18, 24, 29, 34, 38, 42, 45, 47, 49,  // 0-11
    49, 49, 49, 47, 45, 42, 38, 34, 29, 24, 18, 12, 6,
    0, -6, -12, -18, -24, -29, -34, -38, -42, -45, -47, -49, -49,  // to 37
    -49, -49, -47, -45, -42, -38, -34, -29, -24, -18, -12, -6};  // 38-49

// Square, amplitude 50.
inline constexpr std::array<INT, 50> kSquare50 = {
    -25, -25, -25, -25, -25, -25, -25, -25, -25, -25, -25, -25,  // 0-11
    25, 25, 25, 25, 25, 25, 25, 25, 25, 25, 25, 25, 25,
    25, 25, 25, 25, 25, 25, 25, 25, 25, 25, 25, 25, 25,  // to 37
    -25, -25, -25, -25, -25, -25, -25, -25, -25, -25, -25, -25};  // 38-49

// Square, amplitude 7: half of 7 is 3.
inline constexpr std::array<INT, 50> kSquare7 = {
    -3, -3, -3, -3, -3, -3, -3, -3, -3, -3, -3, -3,  // 0-11
    3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3,
    3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3,  // to 37
    -3, -3, -3, -3, -3, -3, -3, -3, -3, -3, -3, -3};  // 38-49

// Triangular, amplitude 50 (step 2): 22 jumps to 25 from entry 11 to 12, and
// entries 37 and 38 both hold -25.
inline constexpr std::array<INT, 50> kTriangular50 = {
    0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22,  // 0-11
    25, 23, 21, 19, 17, 15, 13, 11, 9, 7, 5, 3, 1,
    -1, -3, -5, -7, -9, -11, -13, -15, -17, -19, -21, -23, -25,  // to 37
    -25, -23, -21, -19, -17, -15, -13, -11, -9, -7, -5, -3};  // 38-49

// Triangular, amplitude 100 (step 4).
inline constexpr std::array<INT, 50> kTriangular100 = {
    0, 4, 8, 12, 16, 20, 24, 28, 32, 36, 40, 44,  // 0-11
    50, 46, 42, 38, 34, 30, 26, 22, 18, 14, 10, 6, 2,
    -2, -6, -10, -14, -18, -22, -26, -30, -34, -38, -42, -46, -50,  // to 37
    -50, -46, -42, -38, -34, -30, -26, -22, -18, -14, -10, -6};  // 38-49
// clang-format on

}  // namespace wave_test
