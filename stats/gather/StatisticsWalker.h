#pragma once
// Fills FrameStatistics from the coding data of a decoded picture, visiting
// coding, prediction and transform units in the view's collection order.

class TComPic;
struct FrameStatistics;

// Zeroes the counters, then counts every leaf coding unit of the picture.
void gatherStatistics(const TComPic& pic, FrameStatistics& statistics);
