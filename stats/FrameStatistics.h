#pragma once
#include "stats/gather/FrameStatistics.h"
