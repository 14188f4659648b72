// The span loops' vector units as test parameters, each test named by its unit.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "machine/screen/framebuffer_span.h"

inline auto VectorUnits() { return ::testing::Values(fbspan::Unit::Plain, fbspan::Unit::Avx2, fbspan::Unit::Avx512); }

inline std::string VectorUnitName(const ::testing::TestParamInfo<fbspan::Unit>& info)
{
    return info.param == fbspan::Unit::Plain ? "Plain" : info.param == fbspan::Unit::Avx2 ? "Avx2" : "Avx512";
}
