#pragma once

// The settings a build is made for, written by the build from
// buildconfigdata.cpp.in.
namespace BuildConfig {

extern const char serviceOriginText[];
extern const char extraCaPem[];

} // namespace BuildConfig
