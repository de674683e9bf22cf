// The integers every whole-process benchmark writes and reads: 10^7 values, negative and positive.
#pragma once

#define BENCH_COUNT 10000000
#define BENCH_VALUE(i) ((int)(i)-5000000)
