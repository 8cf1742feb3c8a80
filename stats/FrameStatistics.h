#pragma once
// Per-picture coding counters and the chart settings. Placeholder: the
// counters are added together with their collection.

struct FrameStatistics {
};
