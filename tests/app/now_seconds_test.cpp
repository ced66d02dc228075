/*
 * Checks that nowSeconds advances by about the slept time and does not go backwards.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include "app/now_seconds.h"

namespace {

TEST(NowSeconds, CountsSecondsAndNeverGoesBack) {
    const double start = nowSeconds();
    Sleep(50);
    const double later = nowSeconds();
    EXPECT_GE(later - start, 0.04);
    EXPECT_GE(nowSeconds(), later);
}

}  // namespace
